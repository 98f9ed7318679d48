#!/usr/bin/python3
"""window.print() in a service page opens the system print dialog; cancelling it leaves the page working."""

import subprocess

import harness
from harness import E2ETestCase, wait_until

PRINT_PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Bilet</title>
<script src="/sayt.js" defer></script></head>
<body><h1>Bilet 7</h1>
<button id="chop" data-e2e type="button" style="width:200px;height:60px">Chop etish</button>
<button id="yana" data-e2e type="button" style="width:200px;height:60px">Yana</button>
<script>
  function tell(what) { fetch("/__e2e/print?" + what, { method: "POST", body: what }).catch(() => {}); }
  document.getElementById("chop").addEventListener("click", () => { window.print(); tell("returned"); });
  document.getElementById("yana").addEventListener("click", () => tell("clicked"));
</script></body></html>
"""


class Printing(E2ETestCase):
    timeout = 90

    def reports(self):
        return [e["body"] for e in self.site.requests() if e["path"].startswith("/__e2e/print")]

    def dialogs(self, program, main_window):
        return [w for w in program.viewable_windows() if w.id != main_window.id]

    def test_print_opens_the_dialog_and_cancelling_leaves_the_page_working(self):
        self.site.put_file("bilet.html", PRINT_PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/bilet.html")
        program = self.start_program()
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/fayl/bilet.html", 30)

        window.click_element(report, "chop")
        dialog = wait_until(lambda: next(iter(self.dialogs(program, window)), None), 20, "the print dialog")
        self.assertEqual(dialog.net_wm_name(), ("UTF8_STRING", b"Print"))
        self.assertEqual(self.reports(), [], "print() returned while its dialog was open")

        dialog.press("Escape")
        wait_until(lambda: not self.dialogs(program, window), 10, "the print dialog to close")
        wait_until(lambda: self.reports() == ["returned"], 10, "print() to return")
        window.click_element(report, "yana")
        wait_until(lambda: self.reports() == ["returned", "clicked"], 10, "the page to answer a click")
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    harness.main()
