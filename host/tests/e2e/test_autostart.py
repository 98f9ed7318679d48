#!/usr/bin/python3
"""A start with --autostart keeps the window unmapped for 60 s, then shows it. This test really waits."""

import time

import harness
from harness import E2ETestCase, LINE_AUTOSTART, LINE_IMMEDIATE, LINE_SHOWN_AFTER_DELAY

DELAY = 60.0
POLL_INTERVAL = 2.0


class AutoStart(E2ETestCase):
    @harness.timeout(130)
    def test_window_stays_hidden_for_60_s_then_is_shown(self):
        started = time.monotonic()  # taken before the process exists, so every check below is lenient
        program = self.start_program(args=["--autostart"])
        program.wait_for_line(LINE_AUTOSTART, 30)

        checks = 0
        while True:
            # Window first, then stdout: the delay line precedes the show, so a mapped window seen here
            # must have its line already written when stdout is read.
            mapped = program.viewable_windows()
            lines = program.stdout_lines()
            checked_at = time.monotonic()
            if checked_at - started < DELAY:
                self.assertEqual(mapped, [], f"window mapped {checked_at - started:.1f} s after start")
                self.assertNotIn(LINE_SHOWN_AFTER_DELAY, lines,
                                 f"delay line written {checked_at - started:.1f} s after start")
                checks += 1
            elif LINE_SHOWN_AFTER_DELAY in lines:
                break
            self.assertIsNone(program.proc.poll(), "program exited during the wait")
            self.assertLess(checked_at - started, DELAY + 40, "delay line not written 40 s after due")
            time.sleep(POLL_INTERVAL)

        self.assertGreaterEqual(checks, 20, "the wait was not watched closely enough")
        program.wait_for_viewable_window(20)
        lines = program.stdout_lines()
        self.assertEqual(lines.count(LINE_AUTOSTART), 1, lines)
        self.assertEqual(lines.count(LINE_SHOWN_AFTER_DELAY), 1, lines)
        self.assertLess(lines.index(LINE_AUTOSTART), lines.index(LINE_SHOWN_AFTER_DELAY))
        self.assertNotIn(LINE_IMMEDIATE, lines)


if __name__ == "__main__":
    harness.main()
