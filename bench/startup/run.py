#!/usr/bin/python3
"""Start-up, memory and hand-over bench: the program against the floor (the engine alone), the engine's
own limit on this machine, and the peers.

    /usr/bin/python3 bench/startup/run.py --ours BUILD/qorvelan_desktop --floor BUILD/bench_floor \
        [--rounds 15] [--out bench/results] [...]

Starts its own Xvfb, session bus and a loopback page server on the port the bench build of the program
was configured with (http://localhost:47381). Every window is 1200x800, the program's own size.

One unmeasured start of the program first shows which rendering path it takes on this machine. The
engine's own limit is the floor started with the program's engine settings: --no-gl where the program
composites without GL, and --sandbox (the program always keeps the web process sandbox on).

Rounds are interleaved (floor, the limit, ours, ..., each round starting one contender later), so the
machine's other work and the order weigh on all alike, and ratios are taken within each round. Per run:

  start-up       wall clock at exec -> server receives the page's load-event report (ms)
  PSS            sum of /proc/<pid>/smaps_rollup Pss over the started process and its descendants,
                 read SETTLE_S after the load report (KiB)
  second launch  ours only, after its PSS: the input focus taken away from its window, the program
                 started again with the same profile; exec -> the running window viewable and holding
                 the focus (ms)

Then LESSON_RUNS long lessons each for the floor, the limit and ours (PSS once the first of two lesson
pages with pictures is on screen, and again after the window has gone between them LESSON_STEPS times),
the page bridge against the engine's raw echo, and the URL parser against Node's.

Last, the service's home page on a learner's link (link_runs.py): for each link profile, LINK_ROUNDS
rounds in which the floor, the limit, ours and chromium each start on an empty profile and again on the
profile that start left; while it runs, the service's address is the shaped link (link_relay.py) to the
page server on ORIGIN_PORT.

--parts picks parts. Prints the tables, writes them to OUT/latest.md and draws OUT/ratios.png with
gnuplot when it is installed.
"""

import argparse
import contextlib
import html
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "host" / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "host" / "tests" / "site"))
import harness  # noqa: E402  (Xvfb, session bus, child setup)
import serve  # noqa: E402  (the dual-stack loopback listeners)

import focus  # noqa: E402
import link_model  # noqa: E402
import link_relay  # noqa: E402
import link_runs  # noqa: E402
import pictures  # noqa: E402
import report  # noqa: E402
import service_site  # noqa: E402

WWW = ROOT / "host" / "tests" / "site" / "www"
LESSON = HERE / "pages"
PAGES = {"startup": WWW / "bench.html", "rtt": WWW / "bench-bridge.html"}
RTT_RUNS = 7
PORT = 47381
ORIGIN_PORT = 47383  # the page server behind the shaped link
SETTLE_S = 1.0
LOAD_TIMEOUT_S = 60.0
# The program's engine settings where it composites without GL (seen in its engine processes' environment).
NO_GL_SWITCH = b"WEBKIT_DISABLE_DMABUF_RENDERER=1"
FOCUS_AWAY_S = 0.3
HAND_OVER_TIMEOUT_S = 30.0
LESSON_RUNS = 3
LESSON_STEPS = 200
LESSON_SETTLE_S = 3.0
WALK_TIMEOUT_S = 900.0
NO_STORE = "no-store"
CACHED = "max-age=86400"  # pictures, style and script, as a site serves them


# --- the bench page server --------------------------------------------------------------------------------

class Reports:
    """Reports the bench pages sent (load events, round-trip times, lesson steps), each with its receive time."""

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


class Site:
    """What the server answers: in "startup" and "rtt" one bench page at every path (the program's home
    address is fixed at build time); in "lesson" the two lesson pages, their pictures, style and script;
    in "link" the service's home page with its style, script and pictures (service_site.py).
    GET /__bench/walk is held until `walk` is set: the lesson's first page waits there to be measured."""

    def __init__(self):
        self.kind = "startup"
        self.walk = threading.Event()
        self._pages = {kind: path.read_bytes() for kind, path in PAGES.items()}
        self._lesson_files = None
        self.service = None

    def show(self, kind):
        if kind == "link" and self.service is None:
            self.service = service_site.ServiceSite(f"http://127.0.0.1:{ORIGIN_PORT}")
        if kind == "lesson" and self._lesson_files is None:
            self._lesson_files = {path: (data, "image/png") for path, data in pictures.lesson_pictures().items()}
            self._lesson_files["/dars.css"] = ((LESSON / "dars.css").read_bytes(), "text/css; charset=utf-8")
            self._lesson_files["/dars.js"] = ((LESSON / "dars.js").read_bytes(), "text/javascript; charset=utf-8")
        self.kind = kind

    def respond(self, path, query):
        """(body, content type, Cache-Control) or None for "not found"."""
        if path.startswith("/favicon"):
            return None
        if self.kind != "lesson":
            return self._pages[self.kind], "text/html; charset=utf-8", NO_STORE
        if path in self._lesson_files:
            return *self._lesson_files[path], CACHED
        step = urllib.parse.parse_qs(query).get("qadam", ["0"])[0]
        page = (LESSON / ("dars-2.html" if path.startswith("/dars-2") else "dars-1.html")).read_text()
        page = page.replace("{{STEPS}}", str(LESSON_STEPS)).replace("{{STEP}}", html.escape(step))
        return page.encode(), "text/html; charset=utf-8", NO_STORE


def start_page_server(reports, site, addresses):
    """Serves `site` on each (host, port) of `addresses`; an IPv6 one is left out where the machine has
    no IPv6 loopback."""
    class Handler(serve.http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _send(self, status, body=b"", content_type="text/html; charset=utf-8", cache=NO_STORE):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", cache)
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
            path, _, query = self.path.partition("?")
            if site.kind == "link":
                return self._answer(site.service.answer(path, self.headers))
            if path == "/__bench/walk":
                site.walk.wait(WALK_TIMEOUT_S)
                return self._send(204)
            found = site.respond(path, query)
            if found is None:
                return self._send(404)
            self._send(200, *found)

        def _answer(self, answer):
            self.send_response(answer.status)
            for name, value in answer.headers:
                self.send_header(name, value)
            if answer.status != 304:
                self.send_header("Content-Length", str(len(answer.body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(answer.body)

        do_HEAD = do_GET

    servers = []
    for host, port in addresses:
        if ":" not in host:
            servers.append(serve.IPv4Server((host, port), Handler))
        else:
            with contextlib.suppress(OSError):
                servers.append(serve.IPv6Server((host, port), Handler))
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


def environment_holds(pid, entry):
    try:
        return entry in Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return False


def stop_tree(proc):
    """Ends the started process and every descendant (some start their own sessions), by pid."""
    pids = process_tree(proc.pid)
    harness._stop_process_group(proc, grace=3.0)
    for pid in pids[1:]:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)


# --- the machine the contenders run on, and one run ---------------------------------------------------

SERVICE_ADDRESSES = [("127.0.0.1", PORT), ("::1", PORT)]


class Machine:
    """The private display, session bus and page server every run shares."""

    def __init__(self):
        self.reports = Reports()
        self.site = Site()
        self._servers = []
        self._serve_directly()
        self._run_dir = Path(tempfile.mkdtemp(prefix="qv-bench-"))
        self.xvfb = harness.Xvfb(self._run_dir)
        self.bus = harness.SessionBus(self._run_dir)
        self.focus = focus.FocusWatch(self.xvfb.display)

    def environment(self, home):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND_", "DBUS_", "GDK_", "GTK_", "WEBKIT_"))}
        env.update({
            "DISPLAY": self.xvfb.display, "HOME": str(home), "XDG_RUNTIME_DIR": str(home / "run"),
            "XDG_DATA_HOME": str(home / "data"), "XDG_CACHE_HOME": str(home / "cache"),
            "XDG_CONFIG_HOME": str(home / "config"), "DBUS_SESSION_BUS_ADDRESS": self.bus.address,
            "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
        })
        return env

    def _serve_directly(self):
        try:
            self._servers = start_page_server(self.reports, self.site, SERVICE_ADDRESSES)
        except OSError as error:
            sys.exit(f"bench: cannot listen on port {PORT}: {error}")

    def _stop_serving(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()
        self._servers = []

    @contextlib.contextmanager
    def shaped_link(self, profile):
        """While open, the program's service address is the shaped link to the page server, which
        serves the service's home page on ORIGIN_PORT."""
        self._stop_serving()
        self.site.show("link")
        origin = start_page_server(self.reports, self.site, [("127.0.0.1", ORIGIN_PORT)])
        relay = link_relay.ShapedLink(profile, SERVICE_ADDRESSES, ("127.0.0.1", ORIGIN_PORT))
        try:
            yield relay.start()
        finally:
            relay.stop()
            for server in origin:
                server.shutdown()
                server.server_close()
            self._serve_directly()

    def launch(self, argv, home, log_name="output.log"):
        return Launch(self, argv, home, log_name)

    def stop(self):
        self.focus.close()
        self.bus.stop()
        self.xvfb.stop()
        self._stop_serving()
        shutil.rmtree(self._run_dir, ignore_errors=True)


class Launch:
    """One started process with its home (so its profile) and its output in home/<log_name>."""

    def __init__(self, machine, argv, home, log_name="output.log"):
        self.machine, self.argv, self.home = machine, argv, home
        self.log = home / log_name
        env = machine.environment(home)
        with open(self.log, "wb") as log:
            self.started = time.time()
            self.proc = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=log, start_new_session=True, preexec_fn=harness._child_setup)

    def alive(self):
        return self.proc.poll() is None

    def fail(self, what):
        tail = self.log.read_text(errors="replace")[-2000:]
        raise RuntimeError(f"{self.argv[0]}: {what} (exit status {self.proc.poll()}); output:\n{tail}")

    def wait(self, kind, timeout=LOAD_TIMEOUT_S):
        found = self.machine.reports.wait_first(kind, timeout, self.alive)
        if found is None:
            self.fail(f"no {kind} report")
        if "error" in found:
            raise RuntimeError(f"{self.argv[0]}: the page failed: {found['error']}")
        return found

    def tree(self):
        return process_tree(self.proc.pid)

    def pss(self):
        """(PSS of the whole process tree in KiB, number of processes)."""
        tree = self.tree()
        return sum(pss_kib(pid) for pid in tree), len(tree)

    def stop(self):
        stop_tree(self.proc)


def run_once(machine, command, measure):
    home = Path(tempfile.mkdtemp(prefix="qv-bench-home-"))
    (home / "run").mkdir(mode=0o700)
    machine.reports.clear()
    launch = Launch(machine, command(home), home)
    try:
        return measure(launch)
    finally:
        launch.stop()
        shutil.rmtree(home, ignore_errors=True)


# --- what is measured ----------------------------------------------------------------------------------

def measure_load(launch):
    found = launch.wait("loaded")
    time.sleep(SETTLE_S)
    pss, procs = launch.pss()
    return {"ms": (found["t"] - launch.started) * 1000.0, "pss": pss, "procs": procs}


def measure_load_and_second_launch(launch):
    figures = measure_load(launch)
    figures["second_ms"] = second_launch_ms(launch)
    return figures


def second_launch_ms(first):
    """The hand-over as the learner sees it: with the program's window in the background (the focus
    elsewhere), the program started again; exec -> its running window viewable and focused."""
    watch = first.machine.focus
    watch.take_focus_away()
    if watch.focused_top_level() is not None:
        first.fail("the focus could not be taken away from the window")
    time.sleep(FOCUS_AWAY_S)  # the running copy has handled losing the focus before it is asked back
    second = Launch(first.machine, first.argv, first.home, "second-launch.log")
    try:
        seen = watch.wait_shown_and_focused(first.proc.pid, HAND_OVER_TIMEOUT_S, first.alive)
        if seen is None:
            second.fail("the running window was not shown and focused after the second launch")
        try:
            status = second.proc.wait(HAND_OVER_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            status = None
        if status != 0:
            second.fail("the second launch did not hand over and end")
        return (seen - second.started) * 1000.0
    finally:
        second.stop()


def measure_lesson(launch):
    """PSS once the first lesson page is on screen, and after LESSON_STEPS navigations between the two."""
    launch.wait("first")
    time.sleep(LESSON_SETTLE_S)
    first, _ = launch.pss()
    began = time.monotonic()
    launch.machine.site.walk.set()
    launch.wait("walked", WALK_TIMEOUT_S)
    walk_s = time.monotonic() - began
    time.sleep(LESSON_SETTLE_S)
    after, _ = launch.pss()
    return {"first": first, "after": after, "walk_s": walk_s}


def measure_rtt(launch):
    return launch.wait("rtt")


def program_composites_without_gl(machine, ours):
    """One unmeasured start of the program: it switches off the engine's buffer-sharing renderer exactly
    where it composites without GL, and its engine processes inherit that switch."""
    def measure(launch):
        launch.wait("loaded")
        return any(environment_holds(pid, NO_GL_SWITCH) for pid in launch.tree()[1:])
    return run_once(machine, lambda home: [ours], measure)


# --- the contenders --------------------------------------------------------------------------------------

def contenders(args, no_gl, keep_profile=False):
    """{name: home -> argv}. keep_profile: the floor keeps its profile in its home, as the program and
    chromium always do."""
    url = f"http://localhost:{PORT}/"
    limit_switches = ["--sandbox"] + (["--no-gl"] if no_gl else [])
    profile = (lambda home: ["--profile", f"{home}/floor-profile"]) if keep_profile else (lambda home: [])
    found = {"floor": lambda home: [args.floor, *profile(home), url],
             report.LIMIT: lambda home: [args.floor, *limit_switches, *profile(home), url],
             "ours": lambda home: [args.ours],
             # For reference only: what the web process sandbox costs (the program always keeps it on).
             "ours, no sandbox": lambda home: ["/usr/bin/env", "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1",
                                               args.ours]}
    if args.ours_engine_rendering:
        # For reference only: what the machine's rendering choice saves (the engine's GL path kept).
        found["ours, GPU path forced"] = lambda home: [args.ours_engine_rendering]
    chromium = shutil.which("chromium")
    if chromium:
        found["chromium --app"] = lambda home: [
            chromium, f"--app={url}", f"--user-data-dir={home}/chromium", "--window-size=1200,800",
            "--no-sandbox",
            "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync"]
    else:
        print("bench: chromium not installed, skipped", file=sys.stderr)
    if subprocess.run(["/usr/bin/python3", "-c", "import webview"], capture_output=True).returncode == 0:
        script = str(HERE / "pywebview_page.py")
        found["pywebview"] = lambda home: ["/usr/bin/python3", script, url]
    else:
        print("bench: python3-webview not installed, skipped", file=sys.stderr)
    return found, limit_switches


def rotated(items, turn):
    """Each round (or run) starts one contender later, so no one always runs right after the same other."""
    shift = turn % len(items)
    return items[shift:] + items[:shift]


# --- the runs -------------------------------------------------------------------------------------------

def startup_rounds(machine, programs, rounds):
    results = {name: {"ms": [], "pss": [], "procs": []} for name in programs}
    second = []
    for round_number in range(1, rounds + 1):
        for name, command in rotated(list(programs.items()), round_number - 1):
            measure = measure_load_and_second_launch if name == "ours" else measure_load
            figures = run_once(machine, command, measure)
            for key in ("ms", "pss", "procs"):
                results[name][key].append(figures[key])
            line = (f"round {round_number:2} {name:22} {figures['ms']:7.0f} ms {figures['pss'] / 1024:7.1f} MiB "
                    f"{figures['procs']} processes")
            if "second_ms" in figures:
                second.append(figures["second_ms"])
                line += f", second launch {figures['second_ms']:5.0f} ms"
            print(line, flush=True)
    return results, second


def lessons(machine, programs, runs):
    wanted = [(name, programs[name]) for name in ("floor", report.LIMIT, "ours") if name in programs]
    found = {name: [] for name, _ in wanted}
    machine.site.show("lesson")
    for run_number in range(1, runs + 1):
        for name, command in rotated(wanted, run_number - 1):
            machine.site.walk.clear()
            figures = run_once(machine, command, measure_lesson)
            found[name].append(figures)
            print(f"lesson {run_number} {name:22} first {figures['first'] / 1024:6.1f} MiB, after "
                  f"{LESSON_STEPS} navigations {figures['after'] / 1024:6.1f} MiB ({figures['walk_s']:.0f} s)",
                  flush=True)
    return found


def round_trips(machine, raw_echo, ours):
    machine.site.show("rtt")
    channels = [lambda home: [raw_echo, f"http://localhost:{PORT}/"], ours]
    found = {}
    for run_number in range(1, RTT_RUNS + 1):
        for command in channels:
            figures = run_once(machine, command, measure_rtt)
            found.setdefault(figures["channel"], []).append(figures)
            print(f"rtt {run_number} {figures['channel']:16} median {figures['median_ms'] * 1000:6.0f} µs "
                  f"p95 {figures['p95_ms'] * 1000:6.0f} µs", flush=True)
    return found


PARTS = ("startup", "lesson", "rtt", "link", "url")
LINK_ROUNDS = 10
LINK_CONTENDERS = ("floor", report.LIMIT, "ours", "chromium --app")


def link_part(machine, args, no_gl):
    """{profile name: {contender: {"cold": [...], "warm": [...]}}}: first paint over each link profile."""
    programs, _ = contenders(args, no_gl, keep_profile=True)
    programs = {name: command for name, command in programs.items() if name in LINK_CONTENDERS
                and (not args.only or name == "floor" or any(name.startswith(w) for w in args.only))}
    found = {}
    for name in args.link_profiles:
        with machine.shaped_link(link_model.PROFILES[name]) as relay:
            found[name] = link_runs.link_rounds(machine, relay, programs, args.link_rounds, rotated)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ours", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--ours-engine-rendering", help="the program built with QORVELAN_ENGINE_RENDERING=ON")
    parser.add_argument("--raw-echo", help="the floor with an echo message handler (bench_raw_echo)")
    parser.add_argument("--url-bench", help="bench_url_parse of an optimised build")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--lesson-runs", type=int, default=LESSON_RUNS, help="0 leaves the long lesson out")
    parser.add_argument("--link-rounds", type=int, default=LINK_ROUNDS)
    parser.add_argument("--link-profiles", nargs="+", choices=list(link_model.PROFILES),
                        default=list(link_model.PROFILES))
    parser.add_argument("--parts", nargs="+", choices=PARTS, default=list(PARTS),
                        help="run only these parts of the bench (all by default)")
    parser.add_argument("--out", default=str(ROOT / "bench" / "results"))
    parser.add_argument("--only", nargs="+", metavar="NAME",
                        help="run only these contenders besides the floor (names as in the table, or "
                             "their beginnings: ours, engine, chromium, pywebview)")
    args = parser.parse_args()
    args.ours, args.floor = str(Path(args.ours).resolve()), str(Path(args.floor).resolve())
    if args.ours_engine_rendering:
        args.ours_engine_rendering = str(Path(args.ours_engine_rendering).resolve())

    load_before = os.getloadavg()
    machine = Machine()
    results, second, rtt, lesson, link = {}, [], {}, {}, {}
    try:
        no_gl = program_composites_without_gl(machine, args.ours)
        programs, limit_switches = contenders(args, no_gl)
        if args.only:
            programs = {name: command for name, command in programs.items()
                        if name == "floor" or any(name.startswith(wanted) for wanted in args.only)}
        print(f"bench: the engine's own limit here is the floor with {' '.join(limit_switches)}", flush=True)
        if "startup" in args.parts:
            results, second = startup_rounds(machine, programs, args.rounds)
        if "lesson" in args.parts and args.lesson_runs > 0:
            lesson = lessons(machine, programs, args.lesson_runs)
        if "rtt" in args.parts and args.raw_echo and "ours" in programs:
            rtt = round_trips(machine, str(Path(args.raw_echo).resolve()), programs["ours"])
        if "link" in args.parts:
            link = link_part(machine, args, no_gl)
    finally:
        machine.stop()

    run = report.Run(rounds=args.rounds, limit_switches=limit_switches, load_before=load_before,
                     load_after=os.getloadavg(), lesson_steps=LESSON_STEPS, link_rounds=args.link_rounds)
    text, chart_rows = report.startup_section(results, second, run) if results else ("", ([], []))
    link_text, link_rows = report.link_section(link, run, machine.site.service)
    sections = [text, report.lesson_section(lesson, run), report.rtt_section(rtt, RTT_RUNS), link_text]
    if args.url_bench and "url" in args.parts:
        sections.append(url_parse_figures(str(Path(args.url_bench).resolve())))
    sections.append(report.versions_line() + "\n")
    text = "\n".join(section for section in sections if section)
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "latest.md").write_text(text)
    print()
    print(text)
    print(report.chart(chart_rows, link_rows, out / "ratios.png"))


def url_parse_figures(bench):
    """bench/url_parse/run.sh's output, verbatim, under the table."""
    script = ROOT / "bench" / "url_parse" / "run.sh"
    result = subprocess.run([str(script), bench], capture_output=True, text=True)
    if result.returncode != 0:
        return f"URL parse bench failed:\n{result.stderr.strip()}\n"
    return "URL parsing, ours against Node's URL (best of 3 alternating runs):\n\n```\n" + \
        result.stdout.strip() + "\n```\n"


if __name__ == "__main__":
    main()
