#!/usr/bin/python3
"""Local content in window main: the loader page forwards once to the service; test pages of a test
build may call what the permission table grants, auto-start included."""

import json
import os
import shlex
from pathlib import Path

import harness
from harness import E2ETestCase, LINE_AUTOSTART, wait_until

def sibling(name):
    return str(Path(harness.Config.program).parent / name)


class LoaderPage(E2ETestCase):
    def test_loader_page_renders_then_forwards_once_to_the_service(self):
        program = self.start_program(executable=sibling("qorvelan_desktop_local"))
        program.wait_for_viewable_window(30)
        self.site.wait_for_page_load("/", 30)
        homes = [r for r in self.site.requests() if r["method"] == "GET" and r["path"] == "/"]
        self.assertEqual(len(homes), 1, "the loader forwards exactly once")
        self.assertEqual(homes[0]["host"], harness.SERVICE_HOST)
        self.assertFalse([line for line in program.stdout_lines() if "External navigation" in line])


class LocalTestPage(E2ETestCase):
    def outcomes(self):
        posts = [r for r in self.site.requests() if r["path"] == "/__e2e/natija"]
        return json.loads(posts[-1]["body"]) if posts else None

    def test_local_content_is_granted_the_table_and_enables_autostart(self):
        program = self.start_program(executable=sibling("qorvelan_desktop_localtest"))
        window = program.wait_for_viewable_window(30)
        outcomes = wait_until(self.outcomes, 40, "the local page's report")

        self.assertNotIn("crashed", outcomes)
        self.assertEqual(outcomes["location"], "qorvelan://localhost/__sinov/")
        ok = lambda value: {"state": "resolved", "value": value}
        self.assertEqual(outcomes["version"], ok("1.0.1"))
        self.assertEqual(outcomes["name"], ok("Qorvelan 2025"))
        self.assertEqual(outcomes["identifier"], ok("uz.qorvelan.desktop"))
        self.assertEqual(outcomes["bundleType"], ok("deb"))
        self.assertEqual(outcomes["greet"], ok("Hello, Mahalliy! Greetings from the Qorvelan desktop program!"))
        self.assertEqual(outcomes["enabledBefore"], ok(False))
        self.assertEqual(outcomes["enable"], ok(None))
        self.assertEqual(outcomes["enabledAfter"], ok(True))
        self.assertEqual(outcomes["shellOpen"],
                         {"state": "rejected", "value": "Command plugin:shell|open not allowed by ACL"})
        self.assertEqual(outcomes["openerRefused"],
                         {"state": "rejected", "value": "Not allowed to open url file:///etc/passwd"})
        self.assertEqual(outcomes["notProvided"], {"state": "rejected", "value": "Command new not found"})
        # Queries about the window the page runs in, answered from the window itself.
        self.assertEqual(outcomes["title"], ok(harness.WINDOW_TITLE))
        self.assertEqual(outcomes["innerSize"], ok({"width": 1200, "height": 800}))
        self.assertEqual(outcomes["visible"], ok(True))
        self.assertEqual(outcomes["windowNotProvided"], {"state": "rejected", "value": "Command theme not found"})

        # A window of the service the learner asks for here would make its page calls in this page's name
        # (the engine does not say which window a message came from): local content opens none.
        window.click(200, 200)
        refused = ("[Qorvelan] Refused a new window for http://localhost:47301/darslar: "
                   "a page of the program's own content opens none")
        wait_until(lambda: refused in program.stderr().splitlines(), 20, "the refusal line")
        self.assertIn("[Qorvelan] Allowing new window for internal URL: http://localhost:47301/darslar",
                      program.stdout_lines(), "the hook itself allowed it")
        self.assertEqual(len(program.viewable_windows()), 1)
        self.assertEqual([r for r in self.site.requests() if r["path"] == "/darslar"], [], "nothing loaded it")

        entry = program.home / "config" / "autostart" / "uz.qorvelan.desktop.desktop"
        self.assertTrue(entry.is_file(), "the log-in entry was written")
        exec_lines = [line[5:] for line in entry.read_text().splitlines() if line.startswith("Exec=")]
        self.assertEqual(len(exec_lines), 1)
        argv = shlex.split(exec_lines[0])
        self.assertEqual(argv, [os.path.realpath(sibling("qorvelan_desktop_localtest")), "--autostart"])
        window.close()
        self.assertEqual(program.wait_for_exit(30), 0)

        # What the log-in entry starts is a start in auto-start mode.
        login_start = self.start_program(args=argv[1:], executable=argv[0], home=program.home)
        login_start.wait_for_line(LINE_AUTOSTART, 20)


if __name__ == "__main__":
    harness.main()
