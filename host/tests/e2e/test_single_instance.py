#!/usr/bin/python3
"""One running copy per profile: a second launch with the same home hands over to the running copy and
ends with status 0 (a user's launch brings the window forward, even during the log-in wait; a log-in
start changes nothing); a copy that does not answer, or no session bus, leaves the profile's lock to
decide: the new launch ends with 101 and says the program is already running."""

import os
import signal
import socket
import time

import harness
from harness import E2ETestCase, LINE_AUTOSTART, LINE_IMMEDIATE, wait_until

HANDED_OVER = "[Qorvelan] Already running: the running copy shows its window"
HANDED_OVER_AUTOSTART = "[Qorvelan] Already running: log-in start left to the running copy"
ASKED_TO_SHOW = "[Qorvelan] Another launch: showing window"
ASKED_AT_LOGIN = "[Qorvelan] Another launch at log-in: nothing to do"
ALREADY_RUNNING = "the program is already running"


class SingleInstance(E2ETestCase):
    timeout = 120

    def second_launch(self, first, args=(), env=None):
        """A launch with the first copy's home (so its profile); returns it once it has ended."""
        second = self.start_program(args=args, home=first.home, env=env)
        second.wait_for_exit(20)
        return second

    def assert_handed_over(self, second, line):
        self.assertEqual(second.proc.returncode, 0, second.stderr())
        self.assertEqual([l for l in second.stdout_lines() if l.startswith("[Qorvelan] ")], [line])
        self.assertEqual(second.viewable_windows(), [])
        self.assertEqual(second.web_process_pids(), [], "the second launch never started the engine")

    def test_a_users_launch_brings_the_running_window_forward_and_ends(self):
        first = self.start_program()
        first.wait_for_viewable_window(30)
        first.wait_for_line(LINE_IMMEDIATE, 10)
        second = self.second_launch(first)
        self.assert_handed_over(second, HANDED_OVER)
        first.wait_for_line(ASKED_TO_SHOW, 10)
        self.assertIsNone(first.proc.poll())
        self.assertEqual(len(first.viewable_windows()), 1)

    def test_a_users_launch_during_the_log_in_wait_shows_the_window_at_once(self):
        first = self.start_program(args=["--autostart"])
        first.wait_for_line(LINE_AUTOSTART, 30)
        self.assertEqual(first.viewable_windows(), [])
        asked_at = time.monotonic()
        second = self.second_launch(first)
        self.assert_handed_over(second, HANDED_OVER)
        first.wait_for_viewable_window(15)
        self.assertLess(time.monotonic() - asked_at, 30, "shown long before the 60 s wait ends")
        self.assertIn(ASKED_TO_SHOW, first.stdout_lines())

    def test_a_log_in_start_while_a_copy_runs_changes_nothing_on_screen(self):
        first = self.start_program(args=["--autostart"])
        first.wait_for_line(LINE_AUTOSTART, 30)
        second = self.second_launch(first, args=["--autostart"])
        self.assert_handed_over(second, HANDED_OVER_AUTOSTART)
        first.wait_for_line(ASKED_AT_LOGIN, 10)
        # A second such launch as a sentinel: the running copy handles hand-overs one after another, so
        # whatever the first one would have put on screen is there once the second is answered.
        self.assert_handed_over(self.second_launch(first, args=["--autostart"]), HANDED_OVER_AUTOSTART)
        wait_until(lambda: first.stdout_lines().count(ASKED_AT_LOGIN) == 2, 10, "the second hand-over's line")
        self.assertEqual(first.viewable_windows(), [], "the running copy still waits, hidden")

    def test_a_copy_that_does_not_answer_leaves_the_lock_to_decide(self):
        first = self.start_program()
        first.wait_for_viewable_window(30)
        os.killpg(first.pid, signal.SIGSTOP)
        try:
            second = self.second_launch(first)
        finally:
            os.killpg(first.pid, signal.SIGCONT)
        self.assertEqual(second.proc.returncode, 101)
        self.assertIn(ALREADY_RUNNING, second.stderr())
        self.assertEqual(second.viewable_windows(), [])
        self.assertEqual(len(first.viewable_windows()), 1, "the running copy goes on")

    def test_without_a_session_bus_the_lock_still_keeps_the_profile_to_one_process(self):
        # A bus that went away: its socket is still there, nobody answers on it.
        dead = self.run_dir / "dead-bus"
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as unanswered:
            unanswered.bind(str(dead))
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={dead}"}
        first = self.start_program(env=no_bus)
        first.wait_for_viewable_window(30)
        second = self.second_launch(first, env=no_bus)
        self.assertEqual(second.proc.returncode, 101)
        self.assertIn(ALREADY_RUNNING, second.stderr())
        self.assertEqual(second.stdout_lines(), [])

    def test_copies_with_profiles_of_their_own_run_side_by_side(self):
        first = self.start_program()
        first.wait_for_viewable_window(30)
        other = self.start_program()  # a home, so a profile, of its own
        other.wait_for_viewable_window(30)
        self.assertIn(LINE_IMMEDIATE, other.stdout_lines())
        self.assertNotIn(ASKED_TO_SHOW, first.stdout_lines())


if __name__ == "__main__":
    harness.main()
