#!/usr/bin/python3
"""Start-up and memory bench: the program against the floor (the engine alone) and the peers.

    /usr/bin/python3 bench/startup/run.py --ours BUILD/qorvelan_desktop --floor BUILD/bench_floor \
        [--rounds 10] [--out bench/results]

Starts its own Xvfb, session bus and a loopback server for host/tests/site/www/bench.html on the port
the bench build of the program was configured with (http://localhost:47381). Every window is 1200x800,
the program's own size. Rounds are interleaved (floor, ours, ours without the web process sandbox,
chromium, pywebview, then ours, ..., floor) so machine noise and the order weigh on all alike. The
run without the sandbox is there for reference: it shows what the sandbox costs; so is the program built
to keep the engine's GL rendering path (--ours-engine-rendering), which shows what the machine's rendering
choice saves. Per run:

  start-up  wall clock at exec -> server receives the page's load-event report (ms)
  PSS       sum of /proc/<pid>/smaps_rollup Pss over the started process and all its descendants,
            read SETTLE_S after the load report (KiB)

Prints a markdown table of medians and ratios to the floor, writes it to OUT/latest.md, and draws
OUT/ratios.png with gnuplot when it is installed.
"""

import argparse
import contextlib
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "host" / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "host" / "tests" / "site"))
import harness  # noqa: E402  (Xvfb, session bus, child setup)
import serve  # noqa: E402  (the dual-stack loopback listeners)

WWW = ROOT / "host" / "tests" / "site" / "www"
LOAD_PAGE = WWW / "bench.html"
RTT_PAGE = WWW / "bench-bridge.html"
RTT_RUNS = 7
PORT = 47381
SETTLE_S = 1.0
LOAD_TIMEOUT_S = 60.0


# --- the bench page server --------------------------------------------------------------------------------

class Reports:
    """Reports the bench pages sent (load events, round-trip times), each with its receive time."""

    def __init__(self):
        self._cond = threading.Condition()
        self._reports = []

    def add(self, report):
        with self._cond:
            self._reports.append(report)
            self._cond.notify_all()

    def clear(self):
        with self._cond:
            self._reports.clear()

    def wait_first(self, kind, timeout, alive):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                found = next((r for r in self._reports if r["kind"] == kind), None)
                if found is not None:
                    return found
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not alive():
                    return None
                self._cond.wait(min(remaining, 0.2))


def start_page_server(reports, served):
    """Serves served["page"] (bytes) at every path; the program's home address is fixed at build time."""

    class Handler(serve.http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _send(self, status, body=b"", content_type="text/html; charset=utf-8"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_POST(self):
            received = time.time()
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            kind = self.path.split("?")[0].removeprefix("/__bench/")
            with contextlib.suppress(ValueError):
                reports.add({**json.loads(body or b"{}"), "t": received, "kind": kind})
            self._send(204)

        def do_GET(self):
            if self.path.startswith("/favicon"):
                return self._send(404)
            self._send(200, served["page"])

        do_HEAD = do_GET

    servers = [serve.IPv4Server(("127.0.0.1", PORT), Handler)]
    with contextlib.suppress(OSError):
        servers.append(serve.IPv6Server(("::1", PORT), Handler))
    for server in servers:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    return servers


# --- process trees ---------------------------------------------------------------------------------------

def process_tree(root):
    return [root] + [pid for pid, _ in harness.descendants_of(root)]


def pss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def stop_tree(proc):
    """Ends the started process and every descendant (some start their own sessions), by pid."""
    pids = process_tree(proc.pid)
    harness._stop_process_group(proc, grace=3.0)
    for pid in pids[1:]:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)


# --- the contenders --------------------------------------------------------------------------------------

def contenders(args):
    url = f"http://localhost:{PORT}/"
    found = {"floor": lambda run, tmp: [args.floor, f"{url}?run={run}"],
             "ours": lambda run, tmp: [args.ours],
             # For reference only: what the web process sandbox costs (the program always keeps it on).
             "ours, no sandbox": lambda run, tmp: ["/usr/bin/env", "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1",
                                                   args.ours]}
    if args.ours_engine_rendering:
        # For reference only: what the machine's rendering choice saves (the engine's GL path kept).
        found["ours, GPU path forced"] = lambda run, tmp: [args.ours_engine_rendering]
    chromium = shutil.which("chromium")
    if chromium:
        found["chromium --app"] = lambda run, tmp: [
            chromium, f"--app={url}?run={run}", f"--user-data-dir={tmp}/chromium", "--window-size=1200,800",
            "--no-sandbox",
            "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync"]
    else:
        print("bench: chromium not installed, skipped", file=sys.stderr)
    if subprocess.run(["/usr/bin/python3", "-c", "import webview"], capture_output=True).returncode == 0:
        script = str(Path(__file__).resolve().parent / "pywebview_page.py")
        found["pywebview"] = lambda run, tmp: ["/usr/bin/python3", script, f"{url}?run={run}"]
    else:
        print("bench: python3-webview not installed, skipped", file=sys.stderr)
    return found


def run_once(command, display, bus, reports, measure):
    home = Path(tempfile.mkdtemp(prefix="qv-bench-home-"))
    (home / "run").mkdir(mode=0o700)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("XDG_", "WAYLAND_", "DBUS_", "GDK_", "GTK_", "WEBKIT_"))}
    env.update({
        "DISPLAY": display, "HOME": str(home), "XDG_RUNTIME_DIR": str(home / "run"),
        "XDG_DATA_HOME": str(home / "data"), "XDG_CACHE_HOME": str(home / "cache"),
        "XDG_CONFIG_HOME": str(home / "config"), "DBUS_SESSION_BUS_ADDRESS": bus.address,
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
    })
    reports.clear()
    argv = command(0, home)
    log = open(home / "output.log", "wb")
    started = time.time()
    proc = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=log, start_new_session=True, preexec_fn=harness._child_setup)
    try:
        return measure(proc, started, lambda kind: wait_report(reports, kind, proc, argv, home))
    finally:
        stop_tree(proc)
        log.close()
        shutil.rmtree(home, ignore_errors=True)


def wait_report(reports, kind, proc, argv, home):
    report = reports.wait_first(kind, LOAD_TIMEOUT_S, lambda: proc.poll() is None)
    if report is None:
        tail = (home / "output.log").read_text(errors="replace")[-2000:]
        raise RuntimeError(f"{argv[0]}: no {kind} report (exit status {proc.poll()}); output:\n{tail}")
    if "error" in report:
        raise RuntimeError(f"{argv[0]}: the page failed: {report['error']}")
    return report


def measure_load(proc, started, wait):
    report = wait("loaded")
    time.sleep(SETTLE_S)
    tree = process_tree(proc.pid)
    pss = sum(pss_kib(pid) for pid in tree)
    return (report["t"] - started) * 1000.0, pss, len(tree)


def measure_rtt(proc, started, wait):
    return wait("rtt")


# --- report ----------------------------------------------------------------------------------------------

def versions():
    def out(argv):
        try:
            return subprocess.run(argv, capture_output=True, text=True, timeout=30).stdout.strip()
        except OSError:
            return "not installed"
    return {
        "WebKitGTK": out(["pkg-config", "--modversion", "webkit2gtk-4.1"]),
        "GTK": out(["pkg-config", "--modversion", "gtk+-3.0"]),
        "chromium": out(["chromium", "--version"]),
        "pywebview": (out(["dpkg-query", "-W", "-f", "${Version}", "python3-webview"]) or "not installed")
        + " (GTK backend, on the WebKitGTK 4.0 API of the same engine)",
    }


def table(results, rounds):
    floor_ms = statistics.median(results["floor"]["ms"])
    floor_pss = statistics.median(results["floor"]["pss"])
    lines = [
        f"Start-up and memory, medians of {rounds} interleaved runs under Xvfb, 1200×800 windows; "
        f"{os.cpu_count()} cores ({platform.machine()}), {time.strftime('%Y-%m-%d %H:%M %Z')}.",
        "",
        "| program | start → load event (ms) | × floor | PSS of process tree (MiB) | × floor | processes |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    ratios = []
    for name, figures in results.items():
        ms = statistics.median(figures["ms"])
        pss = statistics.median(figures["pss"])
        procs = statistics.median(figures["procs"])
        lines.append(f"| {name} | {ms:.0f} | {ms / floor_ms:.2f} | {pss / 1024:.1f} | "
                     f"{pss / floor_pss:.2f} | {procs:g} |")
        ratios.append((name, ms / floor_ms, pss / floor_pss))
    lines += ["", "Versions: " + ", ".join(f"{k} {v}" for k, v in versions().items()) + ".", ""]
    return "\n".join(lines), ratios


def chart(ratios, path):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        return "gnuplot not installed: no chart"
    data = path.with_suffix(".dat")
    data.write_text("".join(f'"{name}" {ms:.4f} {pss:.4f}\n' for name, ms, pss in ratios))
    script = f"""
set terminal pngcairo size 900,540 font ",11"
set output "{path}"
set title "Ratio to the floor (engine alone); lower is better"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set yrange [0:*]
set grid ytics
set xtics rotate by -25 left  # the longer names would overlap their neighbours
set arrow from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 2 lc rgb "black"
plot "{data}" using 2:xtic(1) title "start-up" lc rgb "#3a7bd5", \\
     "" using 3 title "PSS" lc rgb "#e08a1e"
"""
    result = subprocess.run([gnuplot], input=script, capture_output=True, text=True)
    data.unlink()
    return result.stderr.strip() or f"chart: {path}"


def rtt_table(rtt):
    if not rtt:
        return ""
    raw = statistics.median(r["median_ms"] for r in rtt["raw engine echo"]) if "raw engine echo" in rtt else None
    lines = [f"Page → host → page round trip, {rtt_calls(rtt)} sequential calls per run, median of "
             f"{RTT_RUNS} runs; each run's figure is the median (p95) of its {rtt_block(rtt)}-call block means:", "",
             "| channel | median RTT (µs) | p95 (µs) | × raw engine |", "|---|---:|---:|---:|"]
    for name, runs in rtt.items():
        median = statistics.median(r["median_ms"] for r in runs)
        p95 = statistics.median(r["p95_ms"] for r in runs)
        ratio = f"{median / raw:.2f}" if raw else "–"
        lines.append(f"| {name} | {median * 1000:.0f} | {p95 * 1000:.0f} | {ratio} |")
    return "\n".join(lines) + "\n"


def rtt_block(rtt):
    return next(iter(rtt.values()))[0]["block"]


def rtt_calls(rtt):
    return next(iter(rtt.values()))[0]["n"]


def url_parse_figures(bench):
    """bench/url_parse/run.sh's output, verbatim, under the table."""
    script = ROOT / "bench" / "url_parse" / "run.sh"
    result = subprocess.run([str(script), bench], capture_output=True, text=True)
    if result.returncode != 0:
        return f"URL parse bench failed:\n{result.stderr.strip()}\n"
    return "URL parsing, ours against Node's URL (best of 3 alternating runs):\n\n```\n" + \
        result.stdout.strip() + "\n```\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ours", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--ours-engine-rendering", help="the program built with QORVELAN_ENGINE_RENDERING=ON")
    parser.add_argument("--raw-echo", help="the floor with an echo message handler (bench_raw_echo)")
    parser.add_argument("--url-bench", help="bench_url_parse of an optimised build")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--out", default=str(ROOT / "bench" / "results"))
    parser.add_argument("--only", nargs="+", metavar="NAME",
                        help="run only these contenders (floor, ours, chromium, pywebview)")
    args = parser.parse_args()
    args.ours, args.floor = str(Path(args.ours).resolve()), str(Path(args.floor).resolve())
    if args.ours_engine_rendering:
        args.ours_engine_rendering = str(Path(args.ours_engine_rendering).resolve())

    reports = Reports()
    served = {"page": LOAD_PAGE.read_bytes()}
    try:
        servers = start_page_server(reports, served)
    except OSError as error:
        sys.exit(f"bench: cannot listen on port {PORT}: {error}")
    run_dir = Path(tempfile.mkdtemp(prefix="qv-bench-"))
    xvfb = harness.Xvfb(run_dir)
    bus = harness.SessionBus(run_dir)
    programs = contenders(args)
    if args.only:
        programs = {name: command for name, command in programs.items()
                    if name == "floor" or any(name.startswith(wanted) for wanted in args.only)}
    results = {name: {"ms": [], "pss": [], "procs": []} for name in programs}
    rtt = {}
    try:
        order = list(programs.items())
        for round_number in range(1, args.rounds + 1):
            # Each round starts one contender later, so no one always runs right after the same other.
            shift = (round_number - 1) % len(order)
            for name, command in order[shift:] + order[:shift]:
                ms, pss, procs = run_once(command, xvfb.display, bus, reports, measure_load)
                results[name]["ms"].append(ms)
                results[name]["pss"].append(pss)
                results[name]["procs"].append(procs)
                print(f"round {round_number:2} {name:16} {ms:7.0f} ms {pss / 1024:7.1f} MiB "
                      f"{procs} processes", flush=True)
        if args.raw_echo and "ours" in programs:
            served["page"] = RTT_PAGE.read_bytes()
            raw_echo = str(Path(args.raw_echo).resolve())
            channels = [lambda run, tmp: [raw_echo, f"http://localhost:{PORT}/"], programs["ours"]]
            for run_number in range(1, RTT_RUNS + 1):
                for command in channels:
                    report = run_once(command, xvfb.display, bus, reports, measure_rtt)
                    rtt.setdefault(report["channel"], []).append(report)
                    print(f"rtt {run_number} {report['channel']:16} median {report['median_ms'] * 1000:6.0f} µs "
                          f"p95 {report['p95_ms'] * 1000:6.0f} µs", flush=True)
    finally:
        bus.stop()
        xvfb.stop()
        for server in servers:
            server.shutdown()
            server.server_close()
        shutil.rmtree(run_dir, ignore_errors=True)

    text, ratios = table(results, args.rounds)
    text += "\n" + rtt_table(rtt)
    if args.url_bench:
        text += "\n" + url_parse_figures(str(Path(args.url_bench).resolve()))
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "latest.md").write_text(text)
    print()
    print(text)
    print(chart(ratios, out / "ratios.png"))


if __name__ == "__main__":
    main()
