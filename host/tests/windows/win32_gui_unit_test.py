#!/usr/bin/python3
"""GoogleTest cases that need real windows (a client area placed on a screen) run under Wine on a
private display; each case's result line goes into this test's log."""

import re
import unittest

import win32_harness as harness
from win32_harness import Config


class GuiUnitTests(unittest.TestCase):
    def test_every_case_passes_on_a_display(self):
        with harness.Session(Config.output / "gui-unit") as session:
            program = session.run(Config.gui_unit_tests, name="gui-unit")
            status = program.wait(300)
            output = program.stdout()
            print(output)
            self.assertEqual(status, 0, output + program.stderr())
            ran = re.search(r"^\[==========\] (\d+) tests? from .* ran\.", output, re.MULTILINE)
            self.assertIsNotNone(ran, output)
            self.assertGreater(int(ran.group(1)), 0, "no test ran")
            self.assertRegex(output, r"\[  PASSED  \] " + ran.group(1) + " test")


if __name__ == "__main__":
    harness.main()
