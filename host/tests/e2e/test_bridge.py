#!/usr/bin/python3
"""The page bridge seen from the service's remote page, and the profile that keeps the sign-in."""

import json

import harness
from harness import E2ETestCase, wait_until

GREETING = "Hello, Aziz! Greetings from the Qorvelan desktop program!"


class BridgeFromServicePage(E2ETestCase):
    def outcomes(self):
        posts = [r for r in self.site.requests() if r["path"] == "/__e2e/natija"]
        return json.loads(posts[-1]["body"]) if posts else None

    def test_service_page_sees_the_bridge_and_is_refused_plugin_commands(self):
        self.site.open_next("/kopru")
        program = self.start_program()
        program.wait_for_viewable_window(30)
        outcomes = wait_until(self.outcomes, 40, "the bridge page's report")

        self.assertNotIn("crashed", outcomes)
        self.assertIs(outcomes["flag"], True)
        self.assertIs(outcomes["flagAfterWrite"], True, "the desktop flag is read-only")
        self.assertEqual(outcomes["bridgeType"], "object")
        self.assertEqual(outcomes["bridgeAfterWrite"], "object", "the bridge object is read-only")
        self.assertEqual(outcomes["meta"], {"window": "main", "webview": "main"})
        self.assertEqual(outcomes["greet"], {"state": "resolved", "value": GREETING})
        self.assertEqual(outcomes["greetMissing"], {
            "state": "rejected",
            "value": "invalid args `name` for command `greet`: command greet missing required key name"})
        self.assertEqual(outcomes["greetNumber"], {
            "state": "rejected",
            "value": "invalid args `name` for command `greet`: invalid type: integer `5`, expected a borrowed string"})
        self.assertEqual(outcomes["greetBytes"], {
            "state": "rejected",
            "value": "invalid args `name` for command `greet`: command greet expected a value for key name but "
                     "the IPC call used a bytes payload"})
        self.assertEqual(outcomes["autostart"], {
            "state": "rejected", "value": "Command plugin:autostart|is_enabled not allowed by ACL"})
        self.assertEqual(outcomes["shellOpen"], {
            "state": "rejected", "value": "Command plugin:shell|open not allowed by ACL"})
        self.assertEqual(outcomes["unknown"], {"state": "rejected", "value": "Command Greet not found"})
        self.assertEqual(outcomes["wrongKey"], {"state": "pending"}, "a call with a wrong key never settles")

        mismatch = [line for line in program.stderr().splitlines() if "key" in line.lower()]
        self.assertEqual(len(mismatch), 1, program.stderr())
        self.assertTrue(mismatch[0].startswith("[Qorvelan] "), mismatch)
        self.assertNotIn("not-the-key", program.stderr(), "the key never appears in a line")


class ProfilePersists(E2ETestCase):
    def test_sign_in_cookie_survives_a_restart(self):
        first = self.start_program()
        window = first.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/", 30)
        window.click_element(report, "ism")
        window.type_text("Dilnoza")
        window.press("Return")
        # The signed-in page's load report too: a report still in flight would otherwise land after the
        # reset below and pass for the second run's.
        wait_until(lambda: any(r["path"].startswith("/__e2e/loaded") and r["cookies"].get("sessiya")
                               for r in self.site.requests()), 20, "the signed-in home page's load")
        window.close()
        self.assertEqual(first.wait_for_exit(30), 0)

        self.site.reset()
        second = self.start_program(home=first.home)
        second.wait_for_viewable_window(30)
        homes = wait_until(lambda: [r for r in self.site.requests() if r["method"] == "GET" and r["path"] == "/"],
                           30, "the home page request after the restart")
        self.assertTrue(homes)
        self.assertEqual(homes[0]["cookies"].get("sessiya"), "Dilnoza", "signed in after the restart")


if __name__ == "__main__":
    harness.main()
