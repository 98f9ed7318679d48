#!/usr/bin/python3
"""A build whose service URL does not parse fails at start-up: status 101 and the parse error on stderr."""

import harness
from harness import E2ETestCase, FATAL_EXIT_STATUS, LINE_AUTOSTART, LINE_IMMEDIATE

# The build's service URL carries port 99999; the URL standard's name for that failure.
EXPECTED_PARSE_ERROR = "port-out-of-range"


class UnparsableServiceUrl(E2ETestCase):
    def test_exits_101_with_parse_error_on_stderr(self):
        program = self.start_program()

        self.assertEqual(program.wait_for_exit(30), FATAL_EXIT_STATUS, program.stderr())
        stderr = program.stderr()
        self.assertIn(EXPECTED_PARSE_ERROR, stderr)
        self.assertIn("99999", stderr, "the message shows what failed to parse")
        lines = program.stdout_lines()
        self.assertNotIn(LINE_IMMEDIATE, lines)
        self.assertNotIn(LINE_AUTOSTART, lines)
        self.assertEqual(self.site.requests(), [], "nothing was loaded")


if __name__ == "__main__":
    harness.main()
