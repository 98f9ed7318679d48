#!/usr/bin/python3
"""The profile survives a hard kill: killed while the service page writes cookies and local storage, the
program opens the same profile again, still signed in, with working storage."""

import json
import os
import signal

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


if __name__ == "__main__":
    harness.main()
