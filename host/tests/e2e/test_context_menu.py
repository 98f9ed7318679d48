#!/usr/bin/python3
"""The engine's context menu, read and used as a screen reader does (over AT-SPI): its "Open … in
New Window" items go through the new-window hook like any new-window request (an outside address goes
to the default browser, an inside one opens a window judged like the main one), and "Download Linked
File" goes the way of every download."""

import tempfile
from pathlib import Path

import harness
from desktop_session import ACCESSIBLE, Accessibility, DesktopServices, Recorder
from harness import E2ETestCase, SERVICE_HOST, SITE_PORT, wait_until

OUTSIDE = f"http://127.0.0.1:{SITE_PORT}"
PAGE = f"""<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Menyu</title>
<script src="/sayt.js" defer></script></head>
<body style="margin:0">
<a id="tashqi" data-e2e href="{OUTSIDE}/tashqi/sahifa" style="position:absolute;left:20px;top:20px">Tashqi sahifa</a>
<a id="ichki" data-e2e href="/fayl/ichki.html" style="position:absolute;left:20px;top:80px">Ichki sahifa</a>
<a id="fayl" data-e2e href="/fayl/bilet.txt" style="position:absolute;left:20px;top:140px">Bilet</a>
<img id="rasm" data-e2e src="{OUTSIDE}/fayl/rasm.svg" width="60" height="60"
  style="position:absolute;left:20px;top:200px">
</body></html>
"""
# Opened inside: it shows its page, then sends itself outside, which its judge hands to the browser.
INSIDE = f"""<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Ichki sahifa</title>
<script src="/sayt.js" defer></script></head>
<body><p>Ichki</p>
<script>addEventListener("load", () => setTimeout(() => {{ location.href = "{OUTSIDE}/tashqi/ichkidan"; }}, 500));</script>
</body></html>
"""
IMAGE = b'<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60"><rect width="60" height="60" fill="#2a7"/></svg>'

# The engine's own item names (the tests run without a translation for them).
OPEN_LINK_IN_NEW_WINDOW = "Open Link in New Window"
OPEN_IMAGE_IN_NEW_WINDOW = "Open Image in New Window"
DOWNLOAD_LINKED_FILE = "Download Linked File"


class ContextMenu(E2ETestCase):
    timeout = 180

    def setUp(self):
        super().setUp()
        self.services = DesktopServices(self.bus.address, self.run_dir)
        self.addCleanup(self.services.stop)
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        self.recorder = Recorder(home)
        (home / "Yuklamalar").mkdir()
        (home / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Yuklamalar"\n')
        self.folder = home / "Yuklamalar"
        for name, body, kind, attachment in (("menyu.html", PAGE.encode(), "text/html; charset=utf-8", False),
                                             ("ichki.html", INSIDE.encode(), "text/html; charset=utf-8", False),
                                             ("bilet.txt", b"1-A 2-B", "text/plain", False),
                                             ("rasm.svg", IMAGE, "image/svg+xml", False)):
            self.site.put_file(name, body, kind, attachment=attachment)
        self.site.open_next("/fayl/menyu.html")
        self.program = self.start_program(home=home, env={**ACCESSIBLE, "LANGUAGE": "C", "LC_ALL": "C.UTF-8"})
        self.window = self.program.wait_for_viewable_window(30)
        self.report = self.site.wait_for_page_load("/fayl/menyu.html", 30)
        self.screen_reader = Accessibility(self.bus.address, self.xvfb.display)

    def menu_items(self):
        return [item["name"] for item in self.screen_reader.find(self.program.pid, "menu item")
                if "showing" in item["states"]]

    def choose(self, element, item):
        box = self.report["boxes"][element]
        self.window.click(box["x"] + min(box["w"], 40) / 2, box["y"] + box["h"] / 2, button=3)
        items = wait_until(lambda: item in self.menu_items() and self.menu_items(), 20, f"the menu item {item!r}")
        self.screen_reader.act(self.program.pid, f"menu item:{item}")
        return items

    def test_open_in_new_window_goes_through_the_new_window_hook(self):
        items = self.choose("tashqi", OPEN_LINK_IN_NEW_WINDOW)
        self.assertIn(DOWNLOAD_LINKED_FILE, items)
        wait_until(self.recorder.opened, 20, "the outside link handed to the browser")
        self.assertEqual(self.recorder.opened(), [f"{OUTSIDE}/tashqi/sahifa"])
        self.assertIn(f"[Qorvelan] New window request: {OUTSIDE}/tashqi/sahifa", self.program.stdout_lines())

        self.choose("rasm", OPEN_IMAGE_IN_NEW_WINDOW)
        wait_until(lambda: len(self.recorder.opened()) == 2, 20, "the outside image handed to the browser")
        self.assertEqual(self.recorder.opened()[1], f"{OUTSIDE}/fayl/rasm.svg")
        self.assertEqual([w.id for w in self.program.viewable_windows()], [self.window.id],
                         "a window opened for an outside address")

        # Inside: a window of its own, judged like the main one (its way outside goes to the browser).
        self.choose("ichki", OPEN_LINK_IN_NEW_WINDOW)
        self.site.wait_for_page_load("/fayl/ichki.html", 30)
        popup = wait_until(lambda: next((w for w in self.program.viewable_windows() if w.id != self.window.id), None),
                           20, "the inside page's window")
        wait_until(lambda: len(self.recorder.opened()) == 3, 20, "the inside page's way outside handed to the browser")
        self.assertEqual(self.recorder.opened()[2], f"{OUTSIDE}/tashqi/ichkidan")
        self.assertFalse([e for e in self.site.requests() if e["path"].startswith("/tashqi/")],
                         "an outside page was loaded in a window")
        self.assertTrue(popup.is_viewable())

    def test_download_linked_file_goes_the_way_of_every_download(self):
        self.choose("fayl", DOWNLOAD_LINKED_FILE)
        notice = self.services.wait_for_calls("notify", 1, 30, "the download notification")[0]
        self.assertEqual((notice["summary"], notice["body"]), ("Yuklab olindi", f"bilet.txt — {self.folder}"))
        self.assertEqual((self.folder / "bilet.txt").read_bytes(), b"1-A 2-B")
        self.assertEqual([w.id for w in self.program.viewable_windows()], [self.window.id])


if __name__ == "__main__":
    harness.main()
