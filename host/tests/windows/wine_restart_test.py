#!/usr/bin/python3
"""When a Windows test program is started a second time: only when Wine never started it. Checked for
both places that start programs under Wine, with stand-ins for wine (no Wine needed):

- scripts/wine-run.sh --start-marked (the CTest runner): a failure without the program's start mark;
- the GUI harness (win32_harness.Program): a failure without any output.

A run that started is never repeated, whatever its result, and every second start is reported.

    /usr/bin/python3 wine_restart_test.py WINE_RUN
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

WINE_RUN = sys.argv.pop(1)

import win32_harness  # noqa: E402  (after the argument is taken off)

# Plays one scripted outcome per start, "<mark|none|output> <status>", and records its arguments.
# "mark" creates the start mark as the test executables do before main (named in Wine's form, on Z:).
STAND_IN = r"""#!/usr/bin/env bash
printf '%s\n' "$*" >> "$QV_TEST_CALLS"
read -r what status < <(sed -n "$(wc -l < "$QV_TEST_CALLS")p" "$QV_TEST_SCRIPT")
case "$what" in
  mark) path="${QV_WINE_START_MARK#Z:}"; : > "${path//\\//}" ;;
  output) echo "failed to build window: the reason" >&2 ;;
esac
exit "$status"
"""

ARGUMENTS = ["prog.exe", "an argument", "--flag"]


class RestartRules(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="qv-wine-restart-"))
        (self.work / "wine").write_text(STAND_IN)
        (self.work / "wine").chmod(0o755)
        self.calls = self.work / "calls"
        self.restarts = self.work / "restarts"
        self.env = dict(os.environ, PATH=f"{self.work}:{os.environ['PATH']}", QV_TEST_CALLS=str(self.calls),
                        QV_TEST_SCRIPT=str(self.work / "script"), QV_WINE_RESTART_LOG=str(self.restarts))

    def tearDown(self):
        subprocess.run(["rm", "-rf", str(self.work)], check=True)

    def script(self, outcomes):
        (self.work / "script").write_text("".join(f"{outcome}\n" for outcome in outcomes))
        self.calls.unlink(missing_ok=True)
        self.restarts.unlink(missing_ok=True)

    def starts(self):
        calls = self.calls.read_text().splitlines()
        self.assertEqual(set(calls), {" ".join(ARGUMENTS)}, "each start gets the program and its arguments")
        return len(calls)

    def restart_notes(self):
        return self.restarts.read_text().splitlines() if self.restarts.exists() else []

    def test_wrapper_starts_again_only_what_never_started(self):
        cases = [
            # name, marked, outcomes, status, starts
            ("started and passed", True, ["mark 0"], 0, 1),
            ("started and failed", True, ["mark 1"], 1, 1),
            ("started and crashed", True, ["mark 3"], 3, 1),
            ("not started, then passed", True, ["none 1", "mark 0"], 0, 2),
            ("not started, then failed", True, ["none 1", "mark 1"], 1, 2),
            ("never started", True, ["none 5", "none 5"], 5, 2),
            ("passed without a mark", True, ["none 0"], 0, 1),
            ("a program that makes no mark", False, ["none 1"], 1, 1),
        ]
        for name, marked, outcomes, status, starts in cases:
            with self.subTest(name):
                self.script(outcomes)
                flags = ["--start-marked"] if marked else []
                done = subprocess.run([WINE_RUN, *flags, str(self.work / "prefix"), *ARGUMENTS], env=self.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual((done.returncode, self.starts()), (status, starts), done.stderr)
                restarted = starts == 2
                self.assertEqual(len(self.restart_notes()), int(restarted))
                self.assertEqual("Wine did not start the program" in done.stderr, restarted, done.stderr)

    def test_harness_starts_again_only_what_never_started(self):
        cases = [
            # name, outcomes, status, starts
            ("started and passed", ["output 0"], 0, 1),
            ("started and failed", ["output 101"], 101, 1),
            ("not started, then failed", ["none 1", "output 101"], 101, 2),
            ("not started, then passed", ["none 1", "none 0"], 0, 2),
            ("never started", ["none 1", "none 1"], 1, 2),
            ("passed without output", ["none 0"], 0, 1),
        ]
        for name, outcomes, status, starts in cases:
            for waiting in ("wait", "poll"):
                with self.subTest(name, waiting=waiting):
                    self.script(outcomes)
                    program = self.harness_program()
                    if waiting == "wait":
                        ended = program.wait(60)
                    else:
                        ended = win32_harness.wait_until(lambda: program.poll() is not None, 60, "the end")
                        ended = program.returncode
                    self.assertEqual((ended, self.starts()), (status, starts))
                    self.assertEqual(program.restarted, starts == 2)
                    self.assertEqual(len(self.restart_notes()), int(starts == 2))

    def harness_program(self):
        out, err = self.work / "out", self.work / "err"
        old_log = os.environ.get("QV_WINE_RESTART_LOG")
        os.environ["QV_WINE_RESTART_LOG"] = str(self.restarts)
        self.addCleanup(lambda: os.environ.__setitem__("QV_WINE_RESTART_LOG", old_log) if old_log
                        else os.environ.pop("QV_WINE_RESTART_LOG", None))

        def start():
            with open(out, "wb") as stdout, open(err, "wb") as stderr:
                return subprocess.Popen(["wine", *ARGUMENTS], env=self.env, stdout=stdout, stderr=stderr,
                                        start_new_session=True)
        return win32_harness.Program(start, out, err, " ".join(ARGUMENTS))


if __name__ == "__main__":
    unittest.main(verbosity=2)
