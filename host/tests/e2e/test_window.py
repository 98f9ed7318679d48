#!/usr/bin/python3
"""An ordinary start: the window, its size limits and position, and the service home page inside it."""

import harness
from harness import E2ETestCase, LINE_AUTOSTART, LINE_IMMEDIATE, LINE_SHOWN_AFTER_DELAY, SERVICE_HOST

WIDTH, HEIGHT = 1200, 800


class ImmediateStart(E2ETestCase):
    def test_window_has_exact_title_size_limits_and_centred_position(self):
        program = self.start_program()
        window = program.wait_for_viewable_window(30)

        self.assertEqual(window.net_wm_name(),
                         ("UTF8_STRING", harness.WINDOW_TITLE.encode("utf-8")))
        info = window.info()
        self.assertEqual((info["width"], info["height"]), (WIDTH, HEIGHT), "client area")
        screen_width, screen_height = harness.SCREEN_SIZE
        self.assertEqual((info["x"], info["y"]),
                         ((screen_width - WIDTH) // 2, (screen_height - HEIGHT) // 2),
                         "centred on the screen (no window manager, so no frame)")
        hints = window.normal_hints()
        self.assertIsNotNone(hints, "WM_NORMAL_HINTS missing")
        self.assertEqual(hints.get("min"), (800, 600), f"minimum size in {hints}")
        self.assertNotIn("max", hints, "a resizable window declares no maximum size")
        self.assertIn("WM_DELETE_WINDOW", window.protocols())

    def test_immediate_start_loads_service_home_and_writes_its_line(self):
        # The user's language reaches the service, so it can answer in Uzbek.
        program = self.start_program(env={"LANG": "uz_UZ.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""})
        program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/", 30)

        homes = [r for r in self.site.requests() if r["method"] == "GET" and r["path"] == "/"]
        self.assertTrue(homes, "the home page was never requested")
        self.assertEqual({r["host"] for r in homes}, {SERVICE_HOST})
        self.assertTrue(all((r["accept_language"] or "").lower().startswith("uz-uz") for r in homes),
                        [r["accept_language"] for r in homes])
        self.assertEqual(report.get("href"), f"http://{SERVICE_HOST}/")
        self.assertEqual(report.get("viewport"), {"w": WIDTH, "h": HEIGHT},
                         "the web view fills the client area")
        lines = program.stdout_lines()
        self.assertEqual(lines.count(LINE_IMMEDIATE), 1, lines)
        self.assertNotIn(LINE_AUTOSTART, lines)
        self.assertNotIn(LINE_SHOWN_AFTER_DELAY, lines)
        self.assertIsNone(program.proc.poll(), "the program keeps running while its window is open")


if __name__ == "__main__":
    harness.main()
