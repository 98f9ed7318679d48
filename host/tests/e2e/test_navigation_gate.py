#!/usr/bin/python3
"""Roads a hostile page could take to another host, tried on the real program: an address with escapes
that the URL Standard allows, a redirect while the page rewrites its own address, windows the page
opens, and a page the engine may move to another process. Each time the other host hears nothing from
the program, not even a request, and the default browser gets the address."""

import urllib.parse

import harness
from harness import wait_until
import test_links

PAGE = "/tuzoq"


def quoted(text):
    """As the page's encodeURIComponent writes it."""
    return urllib.parse.quote(text, safe="")


class HostileRoads(test_links.HandOffCase):
    timeout = 120

    def start_on_trap_page(self, outside_name=None):
        """The trap page with a recording outside host on loopback, reached by `outside_name` when given
        (a host name of the program's own) or else as 127.0.0.1."""
        self.outside = test_links.RecordingServer("127.0.0.1", outside_name)
        self.addCleanup(self.outside.close)
        self.page = f"{PAGE}?tashqi={self.outside.base}"
        return self.start_on_links_page(self.page, {outside_name: "127.0.0.1"} if outside_name else None)

    def assert_handed_off_unsent(self, program, address):
        """The default browser got `address` (and only it), the hook wrote its lines, and the other host
        heard nothing: the hand-off is decided only after the load was stopped, so nothing can follow it."""
        self.assertEqual(self.wait_for_hand_off(), [address])
        program.wait_for_line(f"[Qorvelan] External navigation detected: {address}", 10)
        self.assertIn(f"[Qorvelan] Navigation to: {address}", program.stdout_lines())
        self.assertNotIn("[Qorvelan] Failed", program.stderr())
        self.assertEqual(self.outside.requests, [], "the other host heard nothing from the program")
        self.record.unlink()

    def test_addresses_with_escapes_the_program_could_not_read_are_stopped(self):
        program, window, report = self.start_on_trap_page()
        base = self.outside.base
        for button, address in (("foiz", f"{base}/foiz?x=%"),
                                ("foiz-zz", f"{base}/foiz-zz?x=%zz"),
                                ("foiz-ff", f"{base}/foiz-ff?ism=%FF&x=%")):
            with self.subTest(button):
                window.click_element(report, button)
                self.assert_handed_off_unsent(program, address)
        self.assertEqual([p for p, _ in self.site.page_loads()], [self.page], "the window stays on its page")

    def test_a_redirect_out_while_the_page_rewrites_its_address_is_stopped(self):
        program, window, report = self.start_on_trap_page()
        for button in ("tarix", "tarix-push"):
            with self.subTest(button):
                window.click_element(report, button)
                self.assert_handed_off_unsent(program, f"{self.outside.base}/{button}")
        posts = [r for r in self.site.requests() if r["path"].startswith("/sekin-qayta")]
        self.assertEqual([r["body"] for r in posts], ["maydon=sir"] * 2, "the service got the form, twice")

    def test_windows_the_page_opens_are_judged_like_the_main_window(self):
        program, window, report = self.start_on_trap_page()
        base = self.outside.base
        # An inside popup whose address the page then sets outside: handed off, the popup keeps its page.
        window.click_element(report, "oyna")
        self.assert_handed_off_unsent(program, f"{base}/oyna")
        self.assertEqual(len(program.viewable_windows()), 2, "the popup still shows its inside page")
        # A form posted into another inside popup, to the other host.
        window.click_element(report, "oyna-forma")
        self.assert_handed_off_unsent(program, f"{base}/oyna-forma")
        self.assertEqual(len(program.viewable_windows()), 3)
        self.assertEqual(len([p for p, _ in self.site.page_loads() if p == "/darslar"]), 2, "both popups loaded")

    def test_a_popup_whose_only_load_was_refused_closes(self):
        program, window, report = self.start_on_trap_page()
        window.click_element(report, "oyna-qayta")
        self.assert_handed_off_unsent(program, f"{self.outside.base}/oyna-qayta")
        wait_until(lambda: len(program.viewable_windows()) == 1, 15, "the empty popup to close")
        self.assertIsNone(program.proc.poll(), "the program goes on")

    def test_a_page_in_a_browsing_context_group_of_its_own_is_judged(self):
        program, window, report = self.start_on_trap_page()
        window.click_element(report, "ajratish")
        self.site.wait_for_page_load(f"/ajratilgan?tashqi={quoted(self.outside.base)}", 20)
        self.assert_handed_off_unsent(program, f"{self.outside.base}/ajratilgan")

    def test_a_form_posted_from_a_page_in_a_browsing_context_group_of_its_own_is_judged(self):
        program, window, report = self.start_on_trap_page()
        window.click_element(report, "ajratish-forma")
        self.site.wait_for_page_load(f"/ajratilgan?forma=1&tashqi={quoted(self.outside.base)}", 20)
        self.assert_handed_off_unsent(program, f"{self.outside.base}/ajratilgan-forma")

    def test_plain_http_to_another_machine_is_stopped_though_the_engine_names_no_destination(self):
        """The engine sends no Sec-Fetch-Dest to an address that is not potentially trustworthy (plain
        http to a host name other than the machine's own loopback names), so a top-level load and a frame's
        cannot be told apart before the request: both are stopped. Only the top-level one is handed on.
        The outside host is a name of the test's own for this machine's loopback, so nothing leaves it."""
        program, window, report = self.start_on_trap_page("tashqi-mashina.sinov")
        window.click_element(report, "ramka")
        window.click_element(report, "foiz")
        self.assert_handed_off_unsent(program, f"{self.outside.base}/foiz?x=%")
        self.assertEqual(self.handed_off(), [], "the frame's address is not handed on")
        # The road under test: a picture from that host is sent, and without a destination.
        window.click_element(report, "rasm")
        wait_until(lambda: self.outside.requests, 10, "the picture's request")
        self.assertEqual([(r[0], r[1]) for r in self.outside.requests], [("GET", "/rasm.png")])
        self.assertEqual(self.outside.fetch_destinations, [None], "the engine named no destination")


if __name__ == "__main__":
    harness.main()
