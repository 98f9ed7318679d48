#!/usr/bin/python3
"""Nothing reaches the learner's desktop without the learner, tried on the real program: a page that
sends the learner out by itself again and again (by script, from a sandboxed frame, by window.open in a
timer) opens the browser once, and no window; each click opens it once more, but one click whose timers
ask again and again no more than that; the payment road (a click, the service's answer, then the
address) opens it once; no kind of link makes a connection to the outside host before it is judged; and
a window the service opens can call no more than its page can."""

import json
import socket
import urllib.parse

import harness
from harness import SERVICE_HOST, wait_until
import test_links

PAGE = "/oquvchi"
KEPT_BACK = "[Qorvelan] Not opened in the browser, asked for without the learner's action: "


class ConnectionListener:
    """The outside host: a loopback listener outside the service domain that accepts nothing by itself,
    so that every connection made to it, with or without a request, waits in its queue to be counted."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(64)
        self.base = f"http://127.0.0.1:{self.socket.getsockname()[1]}"

    def connections(self):
        """How many connections were made to it so far (the kernel completes them without us)."""
        self.socket.setblocking(False)
        count = 0
        while True:
            try:
                connection, _ = self.socket.accept()
            except BlockingIOError:
                return count
            connection.close()
            count += 1

    def close(self):
        self.socket.close()


class LearnersAction(test_links.HandOffCase):
    timeout = 180

    def start_on_learner_page(self, road=None):
        self.outside = ConnectionListener()
        self.addCleanup(self.outside.close)
        query = {"tashqi": self.outside.base}
        if road:
            query["aylanish"] = road
        self.page = PAGE + "?" + urllib.parse.urlencode(query)
        return self.start_on_links_page(self.page)

    def reports(self):
        found = {}
        for entry in self.site.requests():
            split = urllib.parse.urlsplit(entry["path"])
            if split.path == "/__e2e/oquvchi":
                found[split.query] = json.loads(entry["body"] or "{}")
        return found

    def wait_for_report(self, what, timeout=30):
        """The report's value (a dict, maybe empty)."""
        reports = wait_until(lambda: (lambda r: r if what in r else None)(self.reports()), timeout,
                             f"the page's report {what!r}")
        return reports[what]

    def settle(self, program, window, report):
        """Follows the page's inside link and waits for its load: the program decides navigations one after
        another, so whatever came before has been decided by then."""
        window.click_element(report, "ichki")
        program.wait_for_line(f"[Qorvelan] Navigation to: http://{SERVICE_HOST}/darslar", 10)
        self.site.wait_for_page_load("/darslar", 20)

    def test_a_page_that_sends_the_learner_out_by_itself_opens_the_browser_once_per_road(self):
        for road, first in (("joy", "/joy/0"), ("ramka", "/ramka/0"), ("oyna", "/oyna/0")):
            with self.subTest(road):
                self.site.reset()
                program, window, report = self.start_on_learner_page(road)
                self.wait_for_report("aylanish-tugadi")
                self.settle(program, window, report)
                self.assertEqual(self.handed_off(), [self.outside.base + first])
                kept_back = [line for line in program.stderr().splitlines() if line.startswith(KEPT_BACK)]
                self.assertEqual(kept_back, [KEPT_BACK + self.outside.base + road_address(road, 1)],
                                 "one line for the addresses kept back, not 24")
                self.assertEqual(len(program.viewable_windows()), 1, "no window opened without a click")
                self.assertEqual(self.outside.connections(), 0, "the outside host heard nothing")
                program.stop()

    def test_each_click_opens_the_browser_once_and_the_payment_road_once_and_one_click_no_more(self):
        program, window, report = self.start_on_learner_page()
        base = self.outside.base
        for click in range(1, 4):
            window.click_element(report, "havola")
            self.wait_for_hand_off(2 * click - 1)
            window.click_element(report, "oyna-tugma")
            self.wait_for_hand_off(2 * click)
        self.assertEqual(self.handed_off(), [f"{base}/havola?x=1", f"{base}/oyna-tugma"] * 3)
        self.record.unlink()
        window.click_element(report, "tolov")
        self.assertEqual(self.wait_for_hand_off(), [f"{base}/tolov"])
        self.settle(program, window, report)
        self.assertEqual(self.handed_off(), [f"{base}/tolov"])
        self.assertNotIn(KEPT_BACK, program.stderr())
        self.assertEqual(len(program.viewable_windows()), 1)

        # One click whose timers ask five times: the click's address, and the view's one of the span
        # without the learner.
        program.stop()
        self.site.reset()
        program, window, report = self.start_on_learner_page()
        base = self.outside.base
        window.click_element(report, "bir-bosish")
        wait_until(lambda: KEPT_BACK + f"{base}/bir/4" in program.stderr() or
                   [line for line in program.stdout_lines() if line.endswith(f"{base}/bir/4")], 20,
                   "the last timer's address to be judged")
        self.settle(program, window, report)
        self.assertEqual(self.handed_off(), [f"{base}/bir/0", f"{base}/bir/1"])
        self.assertEqual([line for line in program.stderr().splitlines() if line.startswith(KEPT_BACK)],
                         [KEPT_BACK + f"{base}/bir/2"])

    def test_no_kind_of_link_connects_to_the_outside_host_before_it_is_judged(self):
        program, window, report = self.start_on_learner_page()
        base = self.outside.base
        diverted = "[Qorvelan] Opening external URL in browser: "  # by the link page script, through the prefix
        # Followed by the engine itself, to the navigation hook or the new-window hook.
        navigated = "[Qorvelan] External navigation detected: "
        new_window = "[Qorvelan] Opening new window URL in system browser: "
        clicks = (
            ("a left click", lambda: window.click_element(report, "havola"), f"{base}/havola?x=1", diverted),
            ("a middle click", lambda: middle_click(window, report, "orta"), f"{base}/orta", diverted),
            ("an image map's area", lambda: window.click_element(report, "xarita"), f"{base}/xarita", diverted),
            ("a link in a shadow tree", lambda: window.click_element(report, "soya"), f"{base}/soya", diverted),
            ("a link in a closed shadow tree", lambda: window.click_element(report, "yopiq-soya"),
             f"{base}/yopiq-soya", navigated),
            ("a new-window link in a frame of the service", lambda: window.click_element(report, "ichki-ramka"),
             f"{base}/ramka-havola", diverted),
            ("a new-window link in a frame of another origin", lambda: window.click_element(report, "ramka"),
             f"{base}/ramka-havola", new_window),
        )
        framed = f"/oquvchi-ramka?tashqi={urllib.parse.quote(base, safe='')}"
        self.site.wait_for_page_load(framed, 20, host=test_links.OUTSIDE)
        self.site.wait_for_page_load(framed, 20)
        for name, click, address, judged_by in clicks:
            with self.subTest(name):
                click()
                self.assertEqual(self.wait_for_hand_off(), [address])
                program.wait_for_line(judged_by + address, 10)
                self.record.unlink()
        self.settle(program, window, report)
        self.assertEqual(self.outside.connections(), 0, "no connection to the outside host, not even without a request")
        self.assertEqual([p for p, _ in self.site.page_loads() if not p.startswith("/oquvchi-ramka")],
                         [self.page, "/darslar"], "the window stayed on its page")

    def test_a_window_the_service_opens_calls_as_a_remote_page_and_hands_its_links_off(self):
        program, window, report = self.start_on_learner_page()
        window.click_element(report, "ichki-oyna")
        popup_path = "/oquvchi-oyna?tashqi=" + urllib.parse.quote(self.outside.base, safe="")
        popup_report = self.site.wait_for_page_load(popup_path, 20)
        self.assertEqual(self.wait_for_report("oyna-chaqiruv"),
                         {"bridge": True, "error": "Command plugin:autostart|is_enabled not allowed by ACL"})
        popup = wait_until(lambda: next((w for w in program.viewable_windows() if w.id != window.id), None), 20,
                           "the popup's window")
        popup.click_element(popup_report, "oyna-havola")
        self.assertEqual(self.wait_for_hand_off(), [f"{self.outside.base}/oyna-havola"])
        self.assertEqual(self.outside.connections(), 0)


def road_address(road, n):
    return f"/{road}/{n}"


def middle_click(window, report, element_id):
    box = report["boxes"][element_id]
    window.click(box["x"] + box["w"] / 2, box["y"] + box["h"] / 2, button=2)


if __name__ == "__main__":
    harness.main()
