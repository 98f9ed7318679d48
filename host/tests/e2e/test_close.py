#!/usr/bin/python3
"""Closing the window the way a window manager does ends the program with status 0, quietly."""

import re

import harness
from harness import E2ETestCase

# What GLib writes when a program misuses an object, e.g. one already gone as its window is torn down.
GLIB_COMPLAINT = re.compile(r"\b(CRITICAL|WARNING) \*\*")


class CloseWindow(E2ETestCase):
    def test_wm_delete_window_ends_process_with_status_0(self):
        program = self.start_program()
        window = program.wait_for_viewable_window(30)
        self.site.wait_for_page_load("/", 30)

        window.close()

        self.assertEqual(program.wait_for_exit(30), 0, program.stderr())
        self.assertEqual(program.windows(), [], "no window outlives the process")
        self.assertEqual([line for line in program.stderr().splitlines() if GLIB_COMPLAINT.search(line)], [],
                         "the window's parts go without a complaint")


if __name__ == "__main__":
    harness.main()
