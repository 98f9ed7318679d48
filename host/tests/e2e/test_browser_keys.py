#!/usr/bin/python3
"""The browser's keys in the program's window, as the Windows runtime gives them: F5 and Ctrl+R
reload, Alt+Left and Alt+Right go back and forward, Ctrl+P opens the print dialog, Ctrl+F opens a find
bar (read over AT-SPI as a screen reader reads it) that counts the matches, steps through them and
gives the keyboard back to the page when Escape closes it. Developer tools and zoom have no key."""

import json
import urllib.parse

import harness
from desktop_session import ACCESSIBLE, Accessibility
from harness import E2ETestCase, SERVICE_HOST, wait_until

PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>{title}</title>
<script src="/sayt.js" defer></script></head>
<body style="margin:0">
<h1>{title}</h1>
<p>olma, nok, olma, uzum va yana OLMA</p>
<a id="keyingi" data-e2e href="/fayl/ikkinchi.html" style="display:inline-block;width:200px;height:40px">Keyingi sahifa</a>
<script>
  function tell(what, value) {{
    fetch("/__e2e/kalit?" + what, {{ method: "POST", body: JSON.stringify(value || {{}}) }}).catch(() => {{}});
  }}
  addEventListener("pageshow", () => tell("korindi", {{ page: location.pathname }}));
  addEventListener("keydown", (event) => tell("tugma", {{ key: event.key, width: innerWidth, ratio: devicePixelRatio }}));
</script></body></html>
"""


class BrowserKeys(E2ETestCase):
    timeout = 150

    def reports(self, what):
        found = []
        for entry in self.site.requests():
            split = urllib.parse.urlsplit(entry["path"])
            if split.path == "/__e2e/kalit" and split.query == what and entry["host"] == SERVICE_HOST:
                found.append(json.loads(entry["body"] or "{}"))
        return found

    def wait_for_reports(self, what, count, timeout=20):
        return wait_until(lambda: (lambda r: r if len(r) >= count else None)(self.reports(what)), timeout,
                          f"{count} report(s) {what!r} from the page")

    def shown_pages(self):
        return [report["page"] for report in self.reports("korindi")]

    def wait_for_pages(self, pages, timeout=20):
        wait_until(lambda: self.shown_pages() == pages, timeout, f"the pages shown to be {pages}")

    def start(self):
        self.site.put_file("birinchi.html", PAGE.format(title="Birinchi sahifa").encode(), "text/html; charset=utf-8")
        self.site.put_file("ikkinchi.html", PAGE.format(title="Ikkinchi sahifa").encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/birinchi.html")
        program = self.start_program(env=ACCESSIBLE)
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/fayl/birinchi.html", 30)
        return program, window, report

    def test_reload_back_forward_and_print(self):
        program, window, report = self.start()
        self.wait_for_pages(["/fayl/birinchi.html"])
        window.click(600, 500)  # the page takes the keyboard

        window.press("F5")
        self.wait_for_pages(["/fayl/birinchi.html"] * 2)
        window.press("ctrl+r")
        self.wait_for_pages(["/fayl/birinchi.html"] * 3)

        window.click_element(report, "keyingi")
        self.wait_for_pages(["/fayl/birinchi.html"] * 3 + ["/fayl/ikkinchi.html"])
        window.click(600, 500)
        window.press("alt+Left")
        self.wait_for_pages(["/fayl/birinchi.html"] * 3 + ["/fayl/ikkinchi.html", "/fayl/birinchi.html"])
        window.press("alt+Right")
        self.wait_for_pages(["/fayl/birinchi.html"] * 3 + ["/fayl/ikkinchi.html", "/fayl/birinchi.html",
                                                          "/fayl/ikkinchi.html"])

        # Developer tools and zoom: the page sees the keys, nothing else happens.
        window.press("F12")
        window.press("ctrl+shift+i")
        window.press("ctrl+plus")
        window.press("ctrl+minus")
        wait_until(lambda: any(r["key"] == "-" for r in self.reports("tugma")), 20, "the page to see Ctrl+minus")
        sizes = {(r["width"], r["ratio"]) for r in self.reports("tugma")}
        self.assertEqual(len(sizes), 1, f"the page was zoomed: {sizes}")

        window.press("ctrl+p")
        dialog = wait_until(lambda: next((w for w in program.viewable_windows() if w.id != window.id), None), 20,
                            "the print dialog")
        self.assertEqual(dialog.net_wm_name(), ("UTF8_STRING", b"Print"))
        dialog.press("Escape")
        wait_until(lambda: [w.id for w in program.viewable_windows()] == [window.id], 10, "the print dialog to close")
        self.assertEqual(len(program.viewable_windows()), 1, "developer tools or another window opened")

    def test_the_find_bar_counts_steps_and_gives_the_keyboard_back(self):
        program, window, report = self.start()
        screen_reader = Accessibility(self.bus.address, self.xvfb.display)
        self.wait_for_pages(["/fayl/birinchi.html"])
        window.click(600, 500)

        def count_reads(text):
            return screen_reader.wait_for(program.pid, "label", 20, f"the find bar's count to read {text!r}",
                                          where=lambda n: n.get("text") == text and "showing" in n["states"])

        window.press("ctrl+f")
        entry = screen_reader.wait_for(program.pid, "text:Sahifadan qidirish", 20, "the find bar's entry",
                                       where=lambda n: "focused" in n["states"])
        self.assertTrue(entry)
        for name in ("Oldingi", "Keyingi", "Yopish"):
            self.assertTrue(screen_reader.find(program.pid, f"push button:{name}"), name)
        window.type_text("olma")
        count_reads("1/3")
        window.press("Return")
        count_reads("2/3")
        window.press("Return")
        count_reads("3/3")
        window.press("Return")
        count_reads("1/3")
        window.press("shift+Return")
        count_reads("3/3")
        window.press("F3")
        count_reads("1/3")
        window.press("ctrl+a")
        window.type_text("ananas")
        count_reads("Topilmadi")

        keys_before = len(self.reports("tugma"))
        window.press("Escape")
        wait_until(lambda: not [n for n in screen_reader.find(program.pid, "text:Sahifadan qidirish")
                                if "showing" in n["states"]], 20, "the find bar to close")
        window.press("x")
        reports = self.wait_for_reports("tugma", keys_before + 1)
        self.assertEqual(reports[-1]["key"], "x", "the page did not get the keyboard back")

        # Ctrl+F again shows the bar over the text it had, selected, and the matches again.
        window.press("ctrl+f")
        window.type_text("nok")
        count_reads("1/1")


if __name__ == "__main__":
    harness.main()
