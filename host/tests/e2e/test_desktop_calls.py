#!/usr/bin/python3
"""What the program asks of the desktop never holds up its window: a file manager that is slow to
answer "show in folder" leaves the program free to go on (here: to open a file meanwhile). And what the
program starts for the learner (a file's handler, the browser) runs in the learner's environment,
without the switches the program set for its own web engine."""

import tempfile
import urllib.parse
from pathlib import Path

import harness
from desktop_session import ENGINE_SWITCH, DesktopServices, Recorder
from harness import E2ETestCase, wait_until

DOWNLOAD_PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Yuklash</title></head>
<body><a id="havola" href="/fayl/javoblar.txt">Javoblar</a>
<script>addEventListener("load", () => document.getElementById("havola").click());</script></body></html>
"""


def environment_of(pid):
    return dict(entry.split("=", 1) for entry in
                Path(f"/proc/{pid}/environ").read_bytes().decode(errors="replace").split("\0") if "=" in entry)


class DesktopCalls(E2ETestCase):
    timeout = 120

    def test_a_slow_file_manager_holds_up_nothing_and_handlers_get_the_learners_environment(self):
        services = DesktopServices(self.bus.address, self.run_dir)
        self.addCleanup(services.stop)
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        recorder = Recorder(home)
        (home / "Yuklamalar").mkdir()
        (home / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Yuklamalar"\n')
        self.site.put_file("javoblar.txt", b"1-A 2-C 3-B", "text/plain", attachment=True)
        self.site.put_file("yuklash.html", DOWNLOAD_PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/yuklash.html")
        program = self.start_program(home=home)
        program.wait_for_viewable_window(30)
        notice = services.wait_for_calls("notify", 1, 40, "the download notification")[0]
        downloaded = home / "Yuklamalar" / "javoblar.txt"

        # The file manager takes its time: the program asks it and goes on at once.
        services.hold_show_items()
        services.invoke(notice["id"], "jildda")
        shown = services.wait_for_calls("show-items", 1, 10, "the file manager asked to show the file")
        self.assertEqual([urllib.parse.unquote(u) for u in shown[0]["uris"]], [f"file://{downloaded}"])
        services.invoke(notice["id"], "ochish")
        wait_until(recorder.entries, 10, "the file opened while the file manager has not answered")
        services.release_show_items()
        # Opening the folder instead would mean the program gave up waiting (it had to wait to give up).
        self.assertEqual(recorder.opened(), [str(downloaded)])

        # The program set the engine's switch for itself (its page processes have it) ...
        web_processes = wait_until(program.web_process_pids, 10, "the page processes")
        self.assertEqual(environment_of(web_processes[0]).get(ENGINE_SWITCH), "1")
        # ... and the handler it started did not get it.
        self.assertEqual(recorder.entries(), [(str(downloaded), "unset")])

    def test_a_switch_the_learner_set_is_theirs_and_goes_on(self):
        services = DesktopServices(self.bus.address, self.run_dir)
        self.addCleanup(services.stop)
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        recorder = Recorder(home)
        (home / "Yuklamalar").mkdir()
        (home / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Yuklamalar"\n')
        self.site.put_file("javoblar.txt", b"1-A", "text/plain", attachment=True)
        self.site.put_file("yuklash.html", DOWNLOAD_PAGE.encode(), "text/html; charset=utf-8")
        self.site.open_next("/fayl/yuklash.html")
        self.start_program(home=home, env={ENGINE_SWITCH: "0"}).wait_for_viewable_window(30)
        notice = services.wait_for_calls("notify", 1, 40, "the download notification")[0]
        services.invoke(notice["id"], "ochish")
        wait_until(recorder.entries, 10, "the file handed to its handler")
        self.assertEqual(recorder.entries(), [(str(home / "Yuklamalar" / "javoblar.txt"), "0")])


if __name__ == "__main__":
    harness.main()
