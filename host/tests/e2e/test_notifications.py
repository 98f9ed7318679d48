#!/usr/bin/python3
"""Notifications of pages: the service's own pages may show them without being asked, every other
origin (a frame from elsewhere included) is refused, and navigator.permissions and a request made as the
page loads say so truthfully for both, in the windows the page opens too. A notification appears on the desktop (a stand-in service on
the test's bus) under the program's name and icon, and clicking it brings the window forward and tells
the page. A session that starts its notification service on demand gets the program's notifications
too."""

import json
import re
import subprocess
import tempfile
import urllib.parse
from pathlib import Path

import harness
from desktop_session import ActivatingBus, DesktopServices
from harness import E2ETestCase, SERVICE_HOST, SITE_PORT, wait_until

OUTSIDE_HOST = f"127.0.0.1:{SITE_PORT}"

REPORTER = """
  function tell(what, value) {
    fetch("/__e2e/bildirishnoma?" + what, { method: "POST", body: JSON.stringify(value || {}) }).catch(() => {});
  }
  async function state() {
    const status = await navigator.permissions.query({ name: "notifications" });
    return { permission: Notification.permission, query: status.state };
  }
  // Asked as the document loads, without a click, both ways a page may ask.
  function askAtLoad(what) {
    Promise.all([Notification.requestPermission(), new Promise((resolve) => Notification.requestPermission(resolve))])
      .then(([promised, called]) => tell(what, { promised, called }));
  }
"""

PAGE = f"""<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Bildirishnomalar</title>
<script src="/sayt.js" defer></script></head>
<body style="margin:0">
<button id="ruxsat" data-e2e type="button" style="position:absolute;left:20px;top:20px;width:220px;height:60px">Ruxsat so'rash</button>
<button id="oyna" data-e2e data-ochish="/fayl/oyna.html" type="button"
  style="position:absolute;left:300px;top:20px;width:220px;height:60px">Yangi oyna</button>
<iframe id="ramka" data-e2e src="http://{OUTSIDE_HOST}/fayl/ramka.html"
  style="position:absolute;left:0;top:200px;width:400px;height:150px;border:0"></iframe>
<script>{REPORTER}
  addEventListener("load", async () => tell("boshida", await state()));
  askAtLoad("yuklanishda");
  document.getElementById("ruxsat").addEventListener("click", async () => {{
    const answer = await Notification.requestPermission();
    tell("soralgach", {{ answer, ...(await state()) }});
    const shown = new Notification("Yangi test", {{ body: "Bilet 7 sizni kutmoqda" }});
    shown.onshow = () => tell("korsatildi");
    shown.onerror = () => tell("xato");
    shown.onclick = () => tell("bosildi", {{ focused: document.hasFocus() }});
  }});
</script></body></html>
"""

FRAME = f"""<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Ramka</title></head>
<body style="margin:0">
<button id="ramka-ruxsat" type="button" style="position:absolute;left:10px;top:10px;width:200px;height:60px">Ramkada so'rash</button>
<script>{REPORTER}
  addEventListener("load", async () => tell("ramka-boshida", await state()));
  askAtLoad("ramka-yuklanishda");
  document.getElementById("ramka-ruxsat").addEventListener("click", async () => {{
    const answer = await Notification.requestPermission();
    tell("ramka-soralgach", {{ answer, ...(await state()) }});
    const shown = new Notification("Ramkadan");
    shown.onshow = () => tell("ramka-korsatildi");
    shown.onerror = () => tell("ramka-xato");
  }});
</script></body></html>
"""


# A window the service page opens: the same rule there.
POPUP = f"""<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Oyna</title></head>
<body><script>{REPORTER}
  addEventListener("load", async () => tell("oynada", await state()));
</script></body></html>
"""


class PageNotifications(E2ETestCase):
    timeout = 120

    def reports(self, host):
        found = {}
        for entry in self.site.requests():
            split = urllib.parse.urlsplit(entry["path"])
            if split.path == "/__e2e/bildirishnoma" and entry["host"] == host:
                found[split.query] = json.loads(entry["body"] or "{}")
        return found

    def wait_for_report(self, what, host=SERVICE_HOST, timeout=20):
        """The report's value (a dict, maybe empty)."""
        reports = wait_until(lambda: (lambda r: r if what in r else None)(self.reports(host)), timeout,
                             f"the page's report {what!r} from {host}")
        return reports[what]

    def start_on_page(self, env=None):
        self.site.put_file("bildirishnoma.html", PAGE.encode(), "text/html; charset=utf-8")
        self.site.put_file("ramka.html", FRAME.encode(), "text/html; charset=utf-8")
        self.site.put_file("oyna.html", POPUP.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/bildirishnoma.html")
        program = self.start_program(env=env)
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/fayl/bildirishnoma.html", 30)
        return program, window, report

    def has_keyboard(self, window):
        """Whether the X input focus is on `window` or inside it (GTK gives it to a child of its own)."""
        focus = subprocess.run(["xdotool", "getwindowfocus", "-f"], env={"DISPLAY": self.xvfb.display},
                               capture_output=True, text=True, timeout=30)
        tree = subprocess.run(["xwininfo", "-tree", "-id", hex(window.id)], env={"DISPLAY": self.xvfb.display},
                              capture_output=True, text=True, timeout=30)
        inside = {window.id} | {int(word, 16) for word in re.findall(r"^\s+(0x[0-9a-f]+)", tree.stdout, re.M)}
        return int(focus.stdout.strip() or 0) in inside

    def test_only_the_service_may_notify_and_a_click_brings_the_window_forward(self):
        services = DesktopServices(self.bus.address, self.run_dir)
        self.addCleanup(services.stop)
        program, window, report = self.start_on_page()

        self.assertEqual(self.wait_for_report("boshida"), {"permission": "granted", "query": "granted"})
        self.assertEqual(self.wait_for_report("ramka-boshida", OUTSIDE_HOST), {"permission": "denied", "query": "denied"})
        # Asked as they load, without a click: the same answers as the permission reads.
        self.assertEqual(self.wait_for_report("yuklanishda"), {"promised": "granted", "called": "granted"})
        self.assertEqual(self.wait_for_report("ramka-yuklanishda", OUTSIDE_HOST), {"promised": "denied", "called": "denied"})

        # A frame from elsewhere asks (with a click, as a request needs one) and is refused.
        frame_box = report["boxes"]["ramka"]
        window.click(frame_box["x"] + 110, frame_box["y"] + 40)
        self.assertEqual(self.wait_for_report("ramka-soralgach", OUTSIDE_HOST),
                         {"answer": "denied", "permission": "denied", "query": "denied"})
        self.wait_for_report("ramka-xato", OUTSIDE_HOST)

        window.click_element(report, "ruxsat")
        self.assertEqual(self.wait_for_report("soralgach"), {"answer": "granted", "permission": "granted",
                                                            "query": "granted"})
        self.wait_for_report("korsatildi")
        notices = services.wait_for_calls("notify", 1, 20, "the page's notification on the desktop")
        self.assertEqual(len(notices), 1, "the frame's notification reached the desktop")
        notice = notices[0]
        self.assertEqual((notice["summary"], notice["body"]), ("Yangi test", "Bilet 7 sizni kutmoqda"))
        self.assertEqual((notice["app_name"], notice["app_icon"], notice["desktop_entry"]),
                         ("Qorvelan 2025", "uz.qorvelan.desktop", "uz.qorvelan.desktop"))
        self.assertEqual(notice["actions"], ["default", "Ochish"])

        # The learner is elsewhere when the notification is clicked.
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.root_window())],
                       env={"DISPLAY": self.xvfb.display}, check=True, timeout=30)
        self.assertFalse(self.has_keyboard(window))
        services.invoke(notice["id"], "default")
        self.assertEqual(self.wait_for_report("bosildi"), {"focused": True})
        wait_until(lambda: self.has_keyboard(window), 10, "the window to take the keyboard")

        window.click_element(report, "oyna")
        self.assertEqual(self.wait_for_report("oynada"), {"permission": "granted", "query": "granted"})
        self.assertIsNone(program.proc.poll())

    def root_window(self):
        result = subprocess.run(["xwininfo", "-root"], env={"DISPLAY": self.xvfb.display},
                                capture_output=True, text=True, timeout=30)
        return int(result.stdout.split("Window id: ")[1].split()[0], 16)

    def test_a_service_the_session_starts_on_demand_gets_the_notification(self):
        bus = ActivatingBus(Path(tempfile.mkdtemp(prefix="bus-", dir=self.run_dir)))
        self.addCleanup(bus.stop)
        program, window, report = self.start_on_page(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        window.click_element(report, "ruxsat")
        self.wait_for_report("korsatildi")
        notice = wait_until(lambda: bus.calls("notify"), 30, "the notification at the service started for it")[0]
        self.assertEqual(notice["summary"], "Yangi test")
        self.assertNotIn("Failed to show", program.stderr())


if __name__ == "__main__":
    harness.main()
