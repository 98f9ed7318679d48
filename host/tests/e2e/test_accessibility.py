#!/usr/bin/python3
"""A screen reader reads the page: over AT-SPI (Debian's at-spi2-core on the test's own session bus,
started on demand), with the engine's sandbox on, the page's heading, button and link are found by
their role and their Uzbek names."""

import harness
from desktop_session import ACCESSIBLE, Accessibility
from harness import E2ETestCase

PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Yo'l belgilari</title>
<script src="/sayt.js" defer></script></head>
<body>
<h1>Ogohlantiruvchi belgilar</h1>
<button type="button">Testni boshlash</button>
<a href="/darslar">Barcha darslar ro'yxati</a>
</body></html>
"""


class AccessibilityTree(E2ETestCase):
    timeout = 120

    def test_heading_button_and_link_by_role_and_uzbek_name(self):
        self.site.put_file("belgilar.html", PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/belgilar.html")
        program = self.start_program(env=ACCESSIBLE)
        program.wait_for_viewable_window(30)
        self.site.wait_for_page_load("/fayl/belgilar.html", 30)
        # The page processes run in the sandbox, as always.
        self.assertTrue(any(name == "bwrap" for _, name in program.descendants()), program.descendants())

        screen_reader = Accessibility(self.bus.address, self.xvfb.display)
        for role, name in (("heading", "Ogohlantiruvchi belgilar"), ("push button", "Testni boshlash"),
                           ("link", "Barcha darslar ro'yxati")):
            with self.subTest(role=role):
                found = screen_reader.wait_for(program.pid, f"{role}:{name}", 30, f"the {role} {name!r}")
                self.assertEqual(len(found), 1, found)
                self.assertIn("showing", found[0]["states"])


if __name__ == "__main__":
    harness.main()
