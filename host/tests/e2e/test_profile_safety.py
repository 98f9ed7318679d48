#!/usr/bin/python3
"""The profile survives a hard kill: killed while the service page writes cookies and local storage, the
program opens the same profile again, still signed in, with working storage. A full disk ends the start
with a message and nothing left running; with room again, the program opens the same profile."""

import errno
import json
import os
import signal
import subprocess
import tempfile
from pathlib import Path

import harness
from harness import E2ETestCase, wait_until

NAME = "Dilnoza"


class HardKill(E2ETestCase):
    def report(self, name):
        posts = [r for r in self.site.requests() if r["path"] == f"/__e2e/{name}"]
        return json.loads(posts[-1]["body"]) if posts else None

    @harness.timeout(120)
    def test_killed_while_writing_the_profile_opens_signed_in(self):
        first = self.start_program()
        window = first.wait_for_viewable_window(30)
        home = self.site.wait_for_page_load("/", 30)
        # Signing in answers with the cookie and the home page, which goes on to the writing page.
        self.site.open_next("/yozuv")
        window.click_element(home, "ism")
        window.type_text(NAME)
        window.press("Return")
        writing = wait_until(lambda: self.report("yozuv"), 30, "the writing page, seconds into its writes")
        self.assertGreater(writing["count"], 0)

        os.kill(first.pid, signal.SIGKILL)
        self.assertEqual(first.wait_for_exit(10), -signal.SIGKILL)
        # The engine's processes follow their program; none may keep the profile open.
        wait_until(lambda: not first.process_group_alive(), 20, "the engine's processes to end")

        self.site.reset()
        self.site.open_next("/yozuv")
        second = self.start_program(home=first.home)
        second.wait_for_viewable_window(30)
        opened = wait_until(lambda: self.report("ochildi"), 30, "the writing page after the restart")
        homes = [r for r in self.site.requests() if r["method"] == "GET" and r["path"] == "/"]
        self.assertTrue(homes)
        self.assertEqual(homes[0]["cookies"].get("sessiya"), NAME, "signed in after the hard kill")
        self.assertTrue(homes[0]["cookies"].get("oxirgi", "").isdigit(), homes[0]["cookies"])
        # Local storage opened: what the first run wrote is there, and it takes new writes.
        self.assertIsNotNone(opened["before"], "local storage written seconds before the kill is kept")
        self.assertTrue(opened["before"].isdigit(), opened)
        self.assertIs(opened["storageWorks"], True, opened)


    def sign_in(self, program):
        window = program.wait_for_viewable_window(30)
        home = self.site.wait_for_page_load("/", 30)
        window.click_element(home, "ism")
        window.type_text(NAME)
        window.press("Return")
        wait_until(lambda: any(r["cookies"].get("sessiya") == NAME for r in self.site.requests()), 30,
                   "the signed-in home page")
        return window

    @harness.timeout(150)
    def test_a_full_disk_ends_the_start_cleanly_and_keeps_the_profile(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system for the profile needs root")
        disk = Path(tempfile.mkdtemp(prefix="disk-", dir=self.run_dir))
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0755", "tmpfs", str(disk)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"this machine does not let root mount a file system: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "--lazy", str(disk)], check=False)
        home = disk / "home"  # the profile and the runtime folder both live on the small disk
        home.mkdir()

        first = self.start_program(home=home)
        window = self.sign_in(first)
        window.close()
        self.assertEqual(first.wait_for_exit(30), 0)

        filler = disk / "filler"
        with open(filler, "wb") as stream:
            try:
                while True:
                    stream.write(b"\0" * 65536)
                    stream.flush()
            except OSError as error:
                self.assertEqual(error.errno, errno.ENOSPC)

        full = self.start_program(home=home)
        self.assertEqual(full.wait_for_exit(30), harness.FATAL_EXIT_STATUS, full.stderr())
        self.assertRegex(full.stderr(), r"^failed to build window: no space left in .*: No space left on device "
                                        r"\(os error 28\)\n$")
        wait_until(lambda: not full.process_group_alive(), 10, "every process of the failed start to end")

        filler.unlink()
        self.site.reset()
        again = self.start_program(home=home)
        again.wait_for_viewable_window(30)
        self.site.wait_for_page_load("/", 30)
        homes = [r for r in self.site.requests() if r["method"] == "GET" and r["path"] == "/"]
        self.assertEqual(homes[0]["cookies"].get("sessiya"), NAME, "still signed in once there is room again")


if __name__ == "__main__":
    harness.main()
