#!/usr/bin/python3
"""Files a service page downloads: saved whole in the user's download folder under a name that
replaces nothing, never under the final name before they are complete, shown in the window's download
bar while they arrive (read and pressed as a screen reader does, over AT-SPI), and announced by a
desktop notification (a stand-in service on the test's bus) whose actions open the file or show its
folder. Partial files a killed program left are cleaned at the next start; a complete file that cannot
take its name keeps its data."""

import fcntl
import os
import signal
import tempfile
import urllib.parse
from pathlib import Path

import harness
from desktop_session import ACCESSIBLE, Accessibility, DesktopServices, Recorder, fault_injection_path
from harness import E2ETestCase, wait_until

PARTIAL_SUFFIX = ".yuklanmoqda"
ENGINE_SUFFIX = ".wkdownload"  # the engine writes beside the file it was given, which stays empty till the end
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


POPUP_PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Oynalar</title>
<script src="/sayt.js" defer></script></head>
<body>
<button id="faqat-fayl" data-e2e data-ochish="/fayl/qogoz.pdf" style="width:240px;height:60px">Qog'oz</button>
<button id="sahifali" data-e2e data-ochish="/fayl/yuklash.html?fayl=javob.txt" style="width:240px;height:60px">Sahifa</button>
</body></html>
"""


def content(size):
    """Bytes that differ at every offset that matters: a lost or repeated chunk shows."""
    return bytes((i * 7 + i // 251) % 256 for i in range(size))


class Downloads(E2ETestCase):
    timeout = 120

    def make_home(self, download_folder=True):
        """A home whose download folder is ~/Yuklamalar (or unset), with a recorder as the handler of
        text files, folders and web addresses."""
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        self.recorder = Recorder(home)
        if not download_folder:
            return home, home
        (home / "Yuklamalar").mkdir()
        (home / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Yuklamalar"\n')
        return home, home / "Yuklamalar"

    def start_downloading(self, home, names, env=None):
        self.site.put_file("yuklash.html", DOWNLOAD_PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/yuklash.html?" + urllib.parse.urlencode([("fayl", n) for n in names]))
        program = self.start_program(home=home, env=env)
        program.wait_for_viewable_window(30)
        return program

    def services(self):
        services = DesktopServices(self.bus.address, self.run_dir)
        self.addCleanup(services.stop)
        return services

    def test_downloads_arrive_whole_under_free_names_and_are_announced(self):
        services = self.services()
        data = content(300 * 1024)
        self.site.put_file("bilet 7.txt", data, "text/plain", attachment=True)
        home, folder = self.make_home()
        # Someone else's file already has the name: it is never replaced.
        (folder / "bilet 7.txt").write_bytes(b"boshqa fayl")
        self.start_downloading(home, ["bilet 7.txt", "bilet 7.txt"])

        notices = services.wait_for_calls("notify", 2, 40, "two download notifications")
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
        wait_until(self.recorder.opened, 10, "the downloaded file handed to its handler")
        self.assertEqual(self.recorder.opened(), [str(first)])
        services.invoke(notices[1]["id"], "jildda")
        shown = services.wait_for_calls("show-items", 1, 10, "the file shown in its folder")
        self.assertEqual([urllib.parse.unquote(uri) for uri in shown[0]["uris"]], [f"file://{second}"])

    def test_a_download_shows_its_progress_and_the_learner_can_cancel_it(self):
        services = self.services()
        size = 2 * 1024 * 1024
        self.site.put_file("katta.bin", content(size), "application/octet-stream", attachment=True, trickle=True)
        home, folder = self.make_home()
        program = self.start_downloading(home, ["katta.bin"], env=ACCESSIBLE)
        screen_reader = Accessibility(self.bus.address, self.xvfb.display)

        def progress():
            bars = screen_reader.find(program.pid, "progress bar:katta.bin")
            return bars[0] if bars and bars[0].get("value", 0) > 0 else None
        first = wait_until(progress, 40, "the download's progress in the window")
        later = wait_until(lambda: (lambda p: p if p and p["value"] > first["value"] else None)(progress()), 30,
                           "the progress to move on")
        self.assertRegex(later["description"], r"^\d+(,\d)? (B|KB|MB) / 2,0 MB$")
        self.assertTrue((folder / ("katta.bin" + PARTIAL_SUFFIX + ENGINE_SUFFIX)).exists())

        screen_reader.act(program.pid, "push button:Bekor qilish")
        notice = services.wait_for_calls("notify", 1, 20, "the notice that the download was cancelled")[0]
        self.assertEqual((notice["summary"], notice["body"], notice["actions"]),
                         ("Yuklab olish bekor qilindi", "katta.bin", []))
        wait_until(lambda: not screen_reader.find(program.pid, "progress bar:katta.bin"), 10,
                   "the download to leave the bar")
        self.assertEqual(list(folder.iterdir()), [], "the partial file was kept")

    def test_a_download_cut_off_leaves_nothing_under_its_final_name(self):
        self.site.put_file("katta.bin", content(2 * 1024 * 1024), "application/octet-stream",
                           attachment=True, trickle=True)
        home, folder = self.make_home()
        program = self.start_downloading(home, ["katta.bin"])
        partial = folder / ("katta.bin" + PARTIAL_SUFFIX)

        data = partial.with_name(partial.name + ENGINE_SUFFIX)
        wait_until(lambda: data.exists() and data.stat().st_size >= 4096, 30, "part of the file written")
        os.killpg(program.pid, signal.SIGKILL)
        program.wait_for_exit(10)
        self.assertEqual(sorted(folder.iterdir()), [partial, data])

    def test_left_over_partial_files_go_at_the_next_start_and_never_take_a_name(self):
        services = self.services()
        self.site.put_file("bilet.pdf", b"%PDF-1.4 bilet", "application/pdf", attachment=True)
        self.site.put_file("band.pdf", b"%PDF-1.4 band", "application/pdf", attachment=True)
        home, folder = self.make_home()
        left_over = folder / ("bilet.pdf" + PARTIAL_SUFFIX)  # a program killed while writing it
        left_over.write_bytes(b"")
        left_over.with_name(left_over.name + ENGINE_SUFFIX).write_bytes(b"%PDF-1.4 bil")
        # Still being written by another copy of the program (one with another profile): it stays.
        in_use = folder / ("band.pdf" + PARTIAL_SUFFIX)
        in_use.write_bytes(b"%PDF")
        with open(in_use, "rb") as writer:
            fcntl.flock(writer, fcntl.LOCK_SH)
            self.start_downloading(home, ["bilet.pdf", "band.pdf"])
            services.wait_for_calls("notify", 2, 40, "two download notifications")
            self.assertEqual((folder / "bilet.pdf").read_bytes(), b"%PDF-1.4 bilet")
            self.assertEqual((folder / "band (1).pdf").read_bytes(), b"%PDF-1.4 band")
            self.assertEqual(sorted(p.name for p in folder.iterdir()),
                             ["band (1).pdf", "band.pdf" + PARTIAL_SUFFIX, "bilet.pdf"])

    def test_a_complete_file_that_cannot_take_its_name_keeps_its_data(self):
        services = self.services()
        data = content(50 * 1024)
        self.site.put_file("hujjat.txt", data, "text/plain", attachment=True)
        home, folder = self.make_home()
        program = self.start_downloading(home, ["hujjat.txt"], env={
            "LD_PRELOAD": str(fault_injection_path()), "QV_FAIL_RENAME_INTO": str(folder)})
        kept = folder / ("hujjat.txt" + PARTIAL_SUFFIX)
        notice = services.wait_for_calls("notify", 1, 40, "the download notification")[0]
        self.assertEqual(notice["summary"], "Yuklab olindi")
        self.assertEqual(notice["body"],
                         f"hujjat.txt vaqtinchalik nomida qoldi: {kept} (Input/output error (os error 5))")
        self.assertEqual(notice["actions"], ["jildda", "Jildda ko'rsatish"])
        self.assertEqual(kept.read_bytes(), data)
        program.stop()

        # The next start cleans what a killed program left, but not this file.
        stale = folder / ("yarim.zip" + PARTIAL_SUFFIX + ENGINE_SUFFIX)
        stale.write_bytes(b"PK")
        self.start_program(home=home).wait_for_viewable_window(30)
        wait_until(lambda: not stale.exists(), 20, "the left-over partial file to go")
        self.assertEqual(kept.read_bytes(), data)

    def test_downloads_started_in_a_popup_are_announced_and_a_popup_for_a_download_alone_closes(self):
        services = self.services()
        self.site.put_file("qogoz.pdf", b"%PDF-1.4 qogoz", "application/pdf", attachment=True)
        self.site.put_file("javob.txt", b"javob", "text/plain", attachment=True)
        self.site.put_file("yuklash.html", DOWNLOAD_PAGE.encode(), "text/html; charset=utf-8")
        self.site.put_file("oynalar.html", POPUP_PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/oynalar.html")
        home, folder = self.make_home()
        program = self.start_program(home=home)
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/fayl/oynalar.html", 30)

        window.click_element(report, "faqat-fayl")
        notice = services.wait_for_calls("notify", 1, 30, "the notice of the popup's download")[0]
        self.assertEqual(notice["body"], f"qogoz.pdf — {folder}")
        self.assertEqual((folder / "qogoz.pdf").read_bytes(), b"%PDF-1.4 qogoz")
        self.assertIn(f"[Qorvelan] Allowing new window for internal URL: http://{harness.SERVICE_HOST}/fayl/qogoz.pdf",
                      program.stdout_lines())
        wait_until(lambda: [w.id for w in program.viewable_windows()] == [window.id], 20,
                   "the popup opened for the download to close")

        # A popup with a page of its own stays while its download arrives.
        window.click_element(report, "sahifali")
        self.site.wait_for_page_load("/fayl/yuklash.html?fayl=javob.txt", 30)
        notices = services.wait_for_calls("notify", 2, 30, "the notice of the download from the popup's page")
        self.assertEqual(notices[1]["body"], f"javob.txt — {folder}")
        self.assertEqual(len(program.viewable_windows()), 2)

    def test_without_a_notification_service_a_line_says_where_the_file_is(self):
        data = content(10 * 1024)
        self.site.put_file("savollar.txt", data, "text/plain", attachment=True)
        home, folder = self.make_home(download_folder=False)  # no download folder set: the home folder
        program = self.start_downloading(home, ["savollar.txt"])
        program.wait_for_line(f"[Qorvelan] Yuklab olindi: {folder / 'savollar.txt'}", 40)
        self.assertEqual((folder / "savollar.txt").read_bytes(), data)


if __name__ == "__main__":
    harness.main()
