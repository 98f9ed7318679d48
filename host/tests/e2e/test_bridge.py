#!/usr/bin/python3
"""The page bridge seen from the service's remote page, and the profile that keeps the sign-in."""

import collections
import json
import os
import signal
from pathlib import Path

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


class ConcurrentPageCalls(E2ETestCase):
    """Thousands of greet calls in batches sent together (host/tests/site/www/bosim.html), while the page
    reloads itself and while its web process is killed: every call is answered once, with its own answer."""

    def reports(self):
        return [json.loads(r["body"]) for r in self.site.requests() if r["path"] == "/__e2e/bosim" and r["body"]]

    def done(self):
        return any(r.get("phase") == "done" for r in self.reports())

    def rounds_by_document(self, reports):
        """{(doc, n): [round tallies in the order reported]}; fails on a document that reported trouble."""
        for report in reports:
            self.assertNotIn(report.get("phase"), ("crashed",), report)
        by_document = collections.defaultdict(list)
        for report in reports:
            if "round" in report:
                by_document[(report["doc"], report["n"])].append(report)
        return by_document

    def assert_answered_once(self, tallies, rounds, batch, what):
        """Rounds 0.. of one document, each reported once with every call answered by its own answer. A
        batch left in flight when the document went away may report too, but only with right answers."""
        numbers = [t["round"] for t in tallies if t["round"] < rounds]
        self.assertEqual(numbers, list(range(len(numbers))), f"{what}: rounds reported once each, in order")
        for tally in tallies:
            self.assertEqual(tally["wrong"], 0, f"{what}: {tally}")
            if tally["round"] < rounds:
                self.assertEqual((tally["sent"], tally["answered"], tally["failed"]), (batch, batch, 0),
                                 f"{what}: {tally}")
        return len(numbers)

    @harness.timeout(150)
    def test_every_call_of_concurrent_batches_across_reloads_is_answered_once(self):
        rounds, batch, reloads = 4, 250, 4
        self.site.open_next(f"/bosim?rounds={rounds}&batch={batch}&reloads={reloads}&calls=every&inflight=1")
        # Every reply is checked on its way to the engine: it must be made in the message's own context.
        probe = self.run_dir / "reply-probe.txt"
        preload = Path(harness.Config.program).parent / "qv_reply_context_probe.so"
        program = self.start_program(env={"LD_PRELOAD": str(preload), "QV_REPLY_PROBE": str(probe)})
        program.wait_for_viewable_window(30)
        wait_until(self.done, 120, "the last document's report that it is done", interval=0.5)

        reports = self.reports()
        loads = sorted(r["n"] for r in reports if r.get("phase") == "loaded")
        self.assertEqual(loads, list(range(reloads + 1)), "each load of the run once")
        by_document = self.rounds_by_document(reports)
        self.assertEqual(sorted(n for _, n in by_document), list(range(reloads + 1)))
        for (doc, n), tallies in by_document.items():
            self.assertEqual(self.assert_answered_once(tallies, rounds, batch, f"load {n}"), rounds)
        self.assertIsNone(program.proc.poll())
        self.assertNotIn("web content process", program.stderr())
        probe_lines = probe.read_text().splitlines() if probe.exists() else []
        self.assertEqual(probe_lines, ["reply"], "no reply made outside the message's own script context")

    @harness.timeout(150)
    def test_calls_in_flight_when_the_web_process_is_killed_leave_the_reloaded_page_answered_once(self):
        rounds, batch = 16, 250
        self.site.open_next(f"/bosim?rounds={rounds}&batch={batch}&reloads=1&calls=every")
        program = self.start_program()
        program.wait_for_viewable_window(30)
        # The first round is in; the next batch is on its way when the page's process dies.
        wait_until(lambda: any("round" in r for r in self.reports()), 60, "the first round's report", interval=0.05)
        killed = program.web_process_pids()
        self.assertTrue(killed)
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        wait_until(self.done, 120, "the last document's report that it is done", interval=0.5)

        by_document = self.rounds_by_document(self.reports())
        first = [key for key in by_document if key[1] == 0]
        self.assertEqual(len(first), 2, "the killed document and the one the program reloaded")
        completed = sorted(self.assert_answered_once(by_document[key], rounds, batch, f"document {key}")
                           for key in first)
        self.assertLess(completed[0], rounds, "the killed document stopped part way")
        self.assertEqual(completed[1], rounds, "the reloaded document answered every round")
        second = [key for key in by_document if key[1] == 1]
        self.assertEqual(len(second), 1)
        self.assertEqual(self.assert_answered_once(by_document[second[0]], rounds, batch, "load 1"), rounds)
        lines = [line for line in program.stderr().splitlines() if "web content process" in line]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("crashed; reloading", lines[0])
        self.assertIsNone(program.proc.poll())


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
