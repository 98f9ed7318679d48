#!/usr/bin/python3
"""Files a service page downloads: saved whole in the user's download folder under a name that
replaces nothing, never under the final name before they are complete, and announced by a desktop
notification (a stand-in service on the test's bus) whose actions open the file or show its folder."""

import json
import os
import signal
import subprocess
import tempfile
import urllib.parse
from pathlib import Path

import harness
from harness import E2ETestCase, wait_until
from test_links import install_recorder

PARTIAL_SUFFIX = ".yuklanmoqda"
DOWNLOAD_PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Yuklamalar</title>
<script src="/sayt.js" defer></script></head>
<body><p>Yuklamalar</p>
<script>
  // Follows a link to each ?fayl= in turn, 3 s apart, as a learner clicking download links would.
  const names = new URLSearchParams(location.search).getAll("fayl");
  addEventListener("load", () => names.forEach((name, index) => setTimeout(() => {
    const link = document.createElement("a");
    link.href = "/fayl/" + encodeURIComponent(name);
    document.body.append(link);
    link.click();
  }, index * 3000)));
</script></body></html>
"""


def content(size):
    """Bytes that differ at every offset that matters: a lost or repeated chunk shows."""
    return bytes((i * 7 + i // 251) % 256 for i in range(size))


class DesktopServices:
    """The stand-in notification service and file manager, recording to a file."""

    def __init__(self, bus_address, folder):
        self.record = Path(folder) / "desktop-services.jsonl"
        standin = Path(harness.Config.program).parent / "qv_desktop_services_standin"
        self.proc = subprocess.Popen([str(standin), str(self.record)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus_address}, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("the desktop services stand-in did not start")

    def calls(self, kind):
        if not self.record.exists():
            return []
        entries = [json.loads(line) for line in self.record.read_text().splitlines() if line]
        return [entry for entry in entries if entry["kind"] == kind]

    def invoke(self, notification_id, action):
        self.proc.stdin.write(f"invoke {notification_id} {action}\n")
        self.proc.stdin.flush()
        assert self.proc.stdout.readline().strip() == "invoked"

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)
        self.proc.stdout.close()


class Downloads(E2ETestCase):
    timeout = 120

    def make_home(self, download_folder=True):
        """A home whose download folder is ~/Yuklamalar (or unset), with a recorder as the handler of
        text files and web addresses."""
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        self.record = install_recorder(home)
        if not download_folder:
            return home, home
        (home / "Yuklamalar").mkdir()
        (home / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Yuklamalar"\n')
        return home, home / "Yuklamalar"

    def start_downloading(self, home, names):
        self.site.put_file("yuklash.html", DOWNLOAD_PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/yuklash.html?" + urllib.parse.urlencode([("fayl", n) for n in names]))
        program = self.start_program(home=home)
        program.wait_for_viewable_window(30)
        return program

    def handed_off(self):
        return self.record.read_bytes().split(b"\0\n")[:-1] if self.record.exists() else []

    def test_downloads_arrive_whole_under_free_names_and_are_announced(self):
        services = DesktopServices(self.bus.address, self.run_dir)
        self.addCleanup(services.stop)
        data = content(300 * 1024)
        self.site.put_file("bilet 7.txt", data, "text/plain", attachment=True)
        home, folder = self.make_home()
        # Someone else's file already has the name: it is never replaced.
        (folder / "bilet 7.txt").write_bytes(b"boshqa fayl")
        self.start_downloading(home, ["bilet 7.txt", "bilet 7.txt"])

        notices = wait_until(lambda: (lambda n: n if len(n) == 2 else None)(services.calls("notify")), 40,
                             "two download notifications")
        self.assertEqual((folder / "bilet 7.txt").read_bytes(), b"boshqa fayl")
        first, second = folder / "bilet 7 (1).txt", folder / "bilet 7 (2).txt"
        self.assertEqual(first.read_bytes(), data)
        self.assertEqual(second.read_bytes(), data)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["bilet 7 (1).txt", "bilet 7 (2).txt", "bilet 7.txt"])

        for notice, path in zip(notices, (first, second)):
            self.assertEqual(notice["summary"], "Yuklab olindi")
            self.assertEqual(notice["body"], f"{path.name} — {folder}")
            self.assertEqual(notice["actions"], ["ochish", "Ochish", "jildda", "Jildda ko'rsatish"])
            self.assertEqual((notice["app_name"], notice["desktop_entry"]), ("Qorvelan 2025", "uz.qorvelan.desktop"))

        services.invoke(notices[0]["id"], "ochish")
        wait_until(lambda: self.handed_off(), 10, "the downloaded file handed to its handler")
        self.assertEqual(self.handed_off(), [str(first).encode()])
        services.invoke(notices[1]["id"], "jildda")
        shown = wait_until(lambda: services.calls("show-items"), 10, "the file shown in its folder")
        self.assertEqual([urllib.parse.unquote(uri) for uri in shown[0]["uris"]], [f"file://{second}"])

    def test_a_download_cut_off_leaves_nothing_under_its_final_name(self):
        self.site.put_file("katta.bin", content(2 * 1024 * 1024), "application/octet-stream",
                           attachment=True, trickle=True)
        home, folder = self.make_home()
        program = self.start_downloading(home, ["katta.bin"])
        partial = "katta.bin" + PARTIAL_SUFFIX

        def bytes_arrived():
            return sum(p.stat().st_size for p in folder.iterdir() if p.name.startswith(partial))
        wait_until(lambda: bytes_arrived() >= 4096, 30, "part of the file written")
        os.killpg(program.pid, signal.SIGKILL)
        program.wait_for_exit(10)
        self.assertFalse((folder / "katta.bin").exists())
        # What is left carries the temporary name (the engine may add its own suffix to it).
        self.assertTrue(all(p.name.startswith(partial) for p in folder.iterdir()), list(folder.iterdir()))

    def test_without_a_notification_service_a_line_says_where_the_file_is(self):
        data = content(10 * 1024)
        self.site.put_file("savollar.txt", data, "text/plain", attachment=True)
        home, folder = self.make_home(download_folder=False)  # no download folder set: the home folder
        program = self.start_downloading(home, ["savollar.txt"])
        program.wait_for_line(f"[Qorvelan] Yuklab olindi: {folder / 'savollar.txt'}", 40)
        self.assertEqual((folder / "savollar.txt").read_bytes(), data)


if __name__ == "__main__":
    harness.main()
