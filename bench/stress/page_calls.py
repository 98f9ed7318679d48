#!/usr/bin/python3
"""Page-call stress: the program under heavy page-call traffic and rapid reloads on crowded cores.

    /usr/bin/python3 bench/stress/page_calls.py --program build/stress/qorvelan_desktop --port 47391 \
        [--runs 20] [--busy 3]

Each run starts a test build of the program (its service the loopback test site on --port; `make stress`
builds one on a port of its own, so end-to-end tests running beside it cannot reach its site) on a private Xvfb,
with `--busy` processes spinning on the CPU beside it, and opens host/tests/site/www/bosim.html: 60 rounds
of 1,000 greet calls awaited together, then 300 self-reloads (--rounds, --batch, --reloads change that).
A run passes when the last document reports that it is done and every round was answered call for call.
It fails on any death of the program (a signal or an exit), a web content process that ended, an answer
missing or wrong, or no progress for --stall seconds. The status is 1 when any run failed.

Not part of the tests: it takes minutes per run. --gdb runs the program under gdb, which writes every
thread's stack into the run's folder when the program stops on a signal. --env NAME=VALUE (repeatable)
adds to the program's environment, for bisecting.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "host" / "tests" / "e2e"))
import harness  # noqa: E402  (Xvfb, session bus, the site server, the program)

POLL_S = 2.0


def spin_processes(count):
    """`count` processes that keep a core busy each, as a virus scan or a browser beside the program would."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"], stdin=subprocess.DEVNULL,
                             start_new_session=True, preexec_fn=harness._child_setup)
            for _ in range(count)]


def stop_processes(processes):
    for proc in processes:
        if proc.poll() is None:
            proc.kill()
        proc.wait()


def stress_reports(site):
    reports = []
    for entry in site.requests():
        if entry["path"] == "/__e2e/bosim" and entry["body"]:
            try:
                reports.append(json.loads(entry["body"]))
            except ValueError:
                reports.append({"phase": "unreadable", "body": entry["body"]})
    return reports


class GdbProgram(harness.Program):
    """The program under gdb in batch mode: on a signal gdb prints every thread's stack and ends it."""

    def __init__(self, session, executable, stacks_path, extra_env):
        self.stacks_path = stacks_path
        super().__init__(session, "/usr/bin/gdb", args=[
            "-q", "-batch", "-nx",
            "-ex", "set pagination off", "-ex", "set confirm off",
            "-ex", "handle SIGPIPE nostop noprint pass",
            # The engine's own signals for its threads; only a real fault stops the program.
            "-ex", "handle SIGUSR1 SIGUSR2 SIG34 SIG35 nostop noprint pass",
            "-ex", f"set logging file {stacks_path}", "-ex", "set logging overwrite on",
            "-ex", "set logging redirect off", "-ex", "set logging enabled on",
            "-ex", "run",
            "-ex", "info signals SIGSEGV",
            "-ex", "thread apply all bt 40",
            "-ex", "kill",
            "--args", executable], extra_env=extra_env)


def one_run(args, index, out_dir):
    run_dir = Path(tempfile.mkdtemp(prefix="qv-stress-"))
    session = types.SimpleNamespace(run_dir=run_dir)
    spinners = []
    started = time.monotonic()
    result = {"run": index}
    try:
        session.xvfb = harness.Xvfb(run_dir)
        session.bus = harness.SessionBus(run_dir)
        session.site = harness.SiteServer(run_dir, port=args.port)
        query = f"rounds={args.rounds}&batch={args.batch}&reloads={args.reloads}&calls=first"
        if args.name:
            query += f"&name={args.name}"
        session.site.open_next(f"/bosim?{query}")
        extra_env = dict(item.split("=", 1) for item in args.env)
        spinners = spin_processes(args.busy)
        if args.gdb:
            program = GdbProgram(session, args.program, out_dir / f"run{index}-stacks.txt", extra_env)
        else:
            program = harness.Program(session, args.program, extra_env=extra_env)
        last_progress, progress_at = None, time.monotonic()
        try:
            while True:
                time.sleep(POLL_S)
                reports = stress_reports(session.site)
                rounds = [r for r in reports if "round" in r]
                loads = {(r["doc"], r["n"]) for r in reports if r.get("phase") == "loaded"}
                done = any(r.get("phase") == "done" for r in reports)
                progress = (len(rounds), len(loads), done)
                problems = [r for r in rounds if r["answered"] != r["sent"]]
                problems += [r for r in reports if r.get("phase") in ("crashed", "unreadable")]
                ended = [line for line in program.stderr().splitlines() if "web content process" in line]
                status = program.proc.poll()
                result.update(rounds=len(rounds), loads=len(loads))
                if status is not None or args.gdb and "received signal" in program.stdout():
                    result["failure"] = f"the program ended (status {status}) after {len(rounds)} rounds " \
                                        f"and {len(loads)} page loads"
                elif problems:
                    result["failure"] = f"answers missing or wrong: {problems[0]}"
                elif ended:
                    result["failure"] = f"a web content process ended: {ended[0]}"
                elif done:
                    break
                elif progress != last_progress:
                    last_progress, progress_at = progress, time.monotonic()
                    continue
                elif time.monotonic() - progress_at > args.stall:
                    result["failure"] = f"no progress for {args.stall} s after {len(rounds)} rounds " \
                                        f"and {len(loads)} page loads"
                else:
                    continue
                break
        finally:
            if args.gdb and "failure" in result:
                # gdb prints the stacks and ends the program itself; give it the time to.
                harness.wait_until(lambda: program.proc.poll() is not None, 120, "gdb to finish", interval=1)
            program.stop()
            for stream, text in (("stdout", program.stdout()), ("stderr", program.stderr())):
                (out_dir / f"run{index}.{stream}").write_text(text)
    except harness.WaitTimeout as error:
        result.setdefault("failure", str(error))
    finally:
        stop_processes(spinners)
        for part in ("site", "bus", "xvfb"):
            if hasattr(session, part):
                getattr(session, part).stop()
        shutil.rmtree(run_dir, ignore_errors=True)
    result["seconds"] = round(time.monotonic() - started)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--port", type=int, default=harness.SITE_PORT,
                        help="the site's port: the one the program was built with as its service")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--busy", type=int, default=3, help="processes spinning on the CPU beside the program")
    parser.add_argument("--rounds", type=int, default=60)
    parser.add_argument("--batch", type=int, default=1000)
    parser.add_argument("--reloads", type=int, default=300)
    parser.add_argument("--name", help="one name for every call (by default each call has its own)")
    parser.add_argument("--stall", type=int, default=180, help="seconds without progress that fail a run")
    parser.add_argument("--gdb", action="store_true", help="run the program under gdb and keep the stacks")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--keep-going", action="store_true", help="run every run even after a failure")
    parser.add_argument("--output", default=str(ROOT / "build" / "stress"))
    args = parser.parse_args()
    args.program = str(Path(args.program).resolve())
    out_dir = Path(args.output).resolve()
    out_dir.mkdir(parents=True, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    print(f"[stress] {args.runs} runs of {args.rounds}x{args.batch} greet calls and {args.reloads} reloads, "
          f"{args.busy} busy processes on {os.cpu_count()} cores; output in {out_dir}", flush=True)
    failures = 0
    with open(out_dir / "runs.jsonl", "a") as log:
        for index in range(1, args.runs + 1):
            result = one_run(args, index, out_dir)
            log.write(json.dumps(result) + "\n")
            log.flush()
            verdict = "FAILED: " + result["failure"] if "failure" in result else "survived"
            print(f"[stress] run {index}/{args.runs} {verdict} ({result.get('rounds', 0)} rounds, "
                  f"{result.get('loads', 0)} loads, {result['seconds']} s)", flush=True)
            if "failure" in result:
                failures += 1
                if not args.keep_going:
                    break
    print(f"[stress] {failures} failed run(s)", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
