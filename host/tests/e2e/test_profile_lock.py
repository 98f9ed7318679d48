#!/usr/bin/python3
"""A home whose file system keeps no locks (NFS without its lock manager, some FUSE homes; here the
lock call fails as there, through the fault-injection library) stops no start: the program says so
once and runs, and the session bus still keeps a second copy out."""

import tempfile
from pathlib import Path

import harness
from desktop_session import fault_injection_path
from harness import E2ETestCase, LINE_IMMEDIATE, wait_until

LOCK_LINE_END = ("instance.lock: No locks available (os error 37); running without the profile lock "
                 "(the session bus alone keeps a second copy out)")


class ProfileLock(E2ETestCase):
    timeout = 120

    def test_a_home_without_locks_runs_and_the_bus_keeps_one_copy(self):
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        no_locks = {"LD_PRELOAD": str(fault_injection_path()), "QV_FAIL_FLOCK": "/instance.lock"}
        program = self.start_program(home=home, env=no_locks)
        window = program.wait_for_viewable_window(30)
        program.wait_for_line(LINE_IMMEDIATE, 10)
        lock_lines = [line for line in program.stderr().splitlines() if "instance.lock" in line]
        self.assertEqual(len(lock_lines), 1, program.stderr())
        self.assertTrue(lock_lines[0].startswith("[Qorvelan] cannot lock "), lock_lines[0])
        self.assertTrue(lock_lines[0].endswith(LOCK_LINE_END), lock_lines[0])

        second = self.start_program(home=home, env=no_locks)
        self.assertEqual(second.wait_for_exit(30), 0, second.stderr())
        self.assertEqual([w.id for w in program.viewable_windows()], [window.id])
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    harness.main()
