"""The bench on a learner's link: each contender started on an empty profile (cold) and then again on the
profile that start left (warm), over each link profile; exec -> the service page's first contentful
paint, as the engine reports it.

A run ends as the learner ends it: the window is closed as a window manager closes it, and the contender
gets CLOSE_TIMEOUT_S to end by itself before whatever is left is stopped. A start whose profile the next
start uses is closed SETTLE_S after the load event: the engine writes its HTTP cache a second after a
load, and what it has not written when it ends is lost.
"""

import shutil
import subprocess
import tempfile
import time
from pathlib import Path

SETTLE_S = 1.5
CLOSE_TIMEOUT_S = 15.0
STARTS = ("cold", "warm")


def start_on_link(machine, relay, argv, home, settle):
    """One start of a contender with `home` (so its profile): the figures of that start. settle: whether
    the engine is given the time to write what it keeps before the window is closed."""
    service = machine.site.service
    logged = len(service.log)
    relay.new_start()
    machine.reports.clear()
    launch = machine.launch(argv, home)
    try:
        painted = launch.wait("painted")
        loaded = launch.wait("loaded")
        first_connection, connections = relay.first_connection()
        if settle:
            time.sleep(SETTLE_S)
        close_like_a_learner(machine, launch)
    finally:
        launch.stop()
    requests = service.log[logged:]
    document = [r for r in requests if r.path == "/"]
    return {
        "paint_ms": painted["at"] - launch.started * 1000.0,
        "load_ms": loaded["at"] - launch.started * 1000.0,
        "ask_ms": (first_connection - launch.started) * 1000.0 if first_connection else float("nan"),
        "document_ms": (document[0].at - launch.started) * 1000.0 if document else float("nan"),
        "connections": connections,
        "fetched": sum(1 for r in requests if r.status == 200),
        "revalidated": sum(1 for r in requests if r.status == 304),
        "kilobytes": sum(r.sent for r in requests) / 1000.0,
        "cookie": bool(document) and all(r.cookie for r in document),
    }


def close_like_a_learner(machine, launch):
    """Closes the contender's windows (WM_DELETE_WINDOW, as the window manager's close box sends it) and
    waits for it to end."""
    watch = machine.focus
    for window in watch.top_levels_of(launch.tree()):
        watch.send_delete_window(window)
    try:
        launch.proc.wait(CLOSE_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        print(f"link: {Path(launch.argv[0]).name} did not end {CLOSE_TIMEOUT_S:g} s after its window was closed",
              flush=True)


def describe(figures):
    return (f"paint {figures['paint_ms']:6.0f} ms, load {figures['load_ms']:6.0f} ms, first connection "
            f"{figures['ask_ms']:5.0f} ms, document at the site {figures['document_ms']:5.0f} ms; "
            f"{figures['connections']} connections, "
            f"{figures['fetched']} fetched, {figures['revalidated']} revalidated, {figures['kilobytes']:.0f} kB, "
            f"cookie {'sent' if figures['cookie'] else 'not sent'}")


def link_rounds(machine, relay, programs, rounds, rotated):
    """{name: {"cold": [figures per round], "warm": [...]}} for one link profile."""
    found = {name: {start: [] for start in STARTS} for name in programs}
    for round_number in range(1, rounds + 1):
        for name, command in rotated(list(programs.items()), round_number - 1):
            home = Path(tempfile.mkdtemp(prefix="qv-bench-link-"))
            (home / "run").mkdir(mode=0o700)
            try:
                for start in STARTS:
                    figures = start_on_link(machine, relay, command(home), home, settle=start != STARTS[-1])
                    found[name][start].append(figures)
                    print(f"link {relay.link.profile.name} round {round_number:2} {name:20} {start} " + describe(figures),
                          flush=True)
            finally:
                shutil.rmtree(home, ignore_errors=True)
    return found
