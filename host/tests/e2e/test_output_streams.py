#!/usr/bin/python3
"""Without usable standard streams (as when started from a desktop launcher) the program still works:
failed writes of diagnostic lines are ignored."""

import harness
from harness import E2ETestCase, LINE_IMMEDIATE

CASES = [
    # (case, stdout mode, stderr mode)
    ("stdout closed", "closed", "file"),
    ("stderr closed", "file", "closed"),
    ("stdout a pipe nobody reads", "broken-pipe", "file"),
]


class UnusableOutputStreams(E2ETestCase):
    @harness.timeout(180)
    def test_window_opens_and_closes_with_status_0(self):
        for case, stdout, stderr in CASES:
            with self.subTest(case):
                program = self.start_program(stdout=stdout, stderr=stderr)
                window = program.wait_for_viewable_window(30)
                if stdout == "file":
                    program.wait_for_line(LINE_IMMEDIATE, 10)
                window.close()
                self.assertEqual(program.wait_for_exit(30), 0, program.stderr())


if __name__ == "__main__":
    harness.main()
