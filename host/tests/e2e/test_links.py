#!/usr/bin/python3
"""Links that leave the service: the real program hands them to the default handler (a recorder
registered for the web schemes in the program's own XDG folders) and stays where it was."""

import http.server
import os
import signal
import tempfile
import threading
from pathlib import Path

import harness
from harness import E2ETestCase, SERVICE_HOST, SITE_PORT, wait_until

OUTSIDE = f"127.0.0.1:{SITE_PORT}"
PAGE = "/havolalar"

RECORDER = """#!/bin/sh
# Records the address it was asked to open: the argument, a NUL byte, a line break.
printf '%s\\0\\n' "$1" >> '{record}'
"""

DESKTOP_ENTRY = """[Desktop Entry]
Type=Application
Name=Recording browser
Exec={recorder} %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/plain;
"""

MIMEAPPS = """[Default Applications]
x-scheme-handler/http=qv-recorder.desktop
x-scheme-handler/https=qv-recorder.desktop
x-scheme-handler/mailto=qv-recorder.desktop
text/plain=qv-recorder.desktop
"""


def install_recorder(home):
    """Makes the recorder the default handler of the web schemes, mailto: and text files in `home`'s
    XDG folders; returns the file it records to."""
    (home / "config").mkdir(parents=True)
    (home / "data" / "applications").mkdir(parents=True)
    record = home / "handed-off"
    recorder = home / "recorder.sh"
    recorder.write_text(RECORDER.format(record=record))
    recorder.chmod(0o755)
    (home / "data" / "applications" / "qv-recorder.desktop").write_text(DESKTOP_ENTRY.format(recorder=recorder))
    (home / "config" / "mimeapps.list").write_text(MIMEAPPS)
    return record


class HandOffCase(E2ETestCase):
    """The program on a page of the site with the recording browser as its default browser; no tests."""

    timeout = 90

    def start_on_links_page(self, page=PAGE, hosts=None):
        """The program on `page` (the links page by default), with the recorder as its default browser
        (and `hosts`, name -> address, as host names of its own). Returns the program, its window and the
        page's load report (element boxes)."""
        # Short: the engine's sandbox puts sockets under it, and socket paths are limited to 108 bytes.
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        self.record = install_recorder(home)
        self.site.open_next(page)
        program = self.start_program(home=home, hosts=hosts)
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load(page, 30)
        program.wait_for_line(f"[Qorvelan] Navigation to: http://{SERVICE_HOST}{page}", 10)
        return program, window, report

    def handed_off(self):
        if not self.record.exists():
            return []
        return [line[:-1].decode() for line in self.record.read_bytes().split(b"\n") if line]

    def wait_for_hand_off(self, count=1, timeout=15):
        return wait_until(lambda: len(self.handed_off()) >= count and self.handed_off(), timeout,
                          f"{count} address(es) handed to the recording browser")

    def go_inside_as_sentinel(self, program, window, report):
        """Follows the page's inside link and waits for its load: the program decides navigations one
        after another, so whatever an earlier click would have caused has happened by then."""
        window.click_element(report, "ichki")
        program.wait_for_line(f"[Qorvelan] Navigation to: http://{SERVICE_HOST}/darslar", 10)
        self.site.wait_for_page_load("/darslar", 20)


class ExternalLinks(HandOffCase):
    def test_outside_link_goes_to_the_default_browser_byte_for_byte_and_the_window_stays(self):
        program, window, report = self.start_on_links_page()
        window.click_element(report, "tashqi")
        address = f"http://{OUTSIDE}/a/b?q=1&x=%20#frag"
        self.assertEqual(self.wait_for_hand_off(), [address])
        program.wait_for_line(f"[Qorvelan] Opening external URL in browser: {address}", 10)
        lines = program.stdout_lines()
        navigation = f"[Qorvelan] Navigation to: qorvelan-external://http//{OUTSIDE}/a/b?q=1&x=%20#frag"
        self.assertIn(navigation, lines)
        self.assertEqual(lines.index(navigation) + 1,
                         lines.index(f"[Qorvelan] Opening external URL in browser: {address}"), lines)
        self.assertNotIn("[Qorvelan] Failed", program.stderr())
        self.assertEqual([p for p, _ in self.site.page_loads()], [PAGE], "the window stays on its page")
        self.go_inside_as_sentinel(program, window, report)
        self.assertEqual([r["path"] for r in self.site.requests() if r["path"].startswith("/a/b")], [],
                         "the program itself never loads the outside page")
        self.assertEqual([p for p, _ in self.site.page_loads()], [PAGE, "/darslar"], "no load in between")
        self.assertEqual(len(program.viewable_windows()), 1)

    def test_window_open_outside_is_handed_off_and_opens_no_window(self):
        program, window, report = self.start_on_links_page()
        window.click_element(report, "tashqi-oyna")
        address = f"http://{OUTSIDE}/tashqi/oyna?x=1#o"
        self.assertEqual(self.wait_for_hand_off(), [address])
        program.wait_for_line(f"[Qorvelan] Opening external URL in browser: {address}", 10)
        self.go_inside_as_sentinel(program, window, report)
        self.assertEqual(len(program.viewable_windows()), 1, "no new window")
        self.assertNotIn("[Qorvelan] New window request:", program.stdout())

    def test_file_links_never_reach_the_system(self):
        program, window, report = self.start_on_links_page()
        window.click_element(report, "oralgan-fayl")
        refused = ("[Qorvelan] Failed to open external URL: refused to hand 'file:///etc/hostname' to the system: "
                   "only http:, https:, mailto: and tel: addresses leave the window")
        wait_until(lambda: refused in program.stderr().splitlines(), 15, "the refusal line")
        self.assertIn("[Qorvelan] Navigation to: qorvelan-external://file///etc/hostname", program.stdout_lines())
        window.click_element(report, "fayl")
        self.go_inside_as_sentinel(program, window, report)
        self.assertEqual(self.handed_off(), [], "nothing was handed to the system")
        self.assertEqual([p for p, _ in self.site.page_loads()], [PAGE, "/darslar"], "no load in between")

    def test_frames_are_not_judged_by_the_navigation_hook(self):
        program, window, report = self.start_on_links_page()
        # The outside frame loaded inside the page, and nothing was handed off for it.
        frame_loads = [r for r in self.site.requests() if r["host"] == OUTSIDE and r["path"] == "/tashqi/ramka"]
        self.assertEqual(len(frame_loads), 1)
        # An inside link is let through with nothing further written.
        self.go_inside_as_sentinel(program, window, report)
        self.assertEqual(self.handed_off(), [])
        self.assertEqual([line for line in program.stdout_lines() if "Navigation to:" in line],
                         [f"[Qorvelan] Navigation to: http://{SERVICE_HOST}{PAGE}",
                          f"[Qorvelan] Navigation to: http://{SERVICE_HOST}/darslar"])
        self.assertNotIn("External navigation detected", program.stdout())


    def test_form_post_script_location_and_redirect_hop_are_judged_before_they_are_sent(self):
        """A form sent to another host, an address set by script and a server redirect to another host:
        that host hears nothing from the program (no request, no cookie), the default browser gets the
        address, the window stays on its page."""
        outside = RecordingServer()
        self.addCleanup(outside.close)
        page = f"/chiqish?tashqi={outside.base}"
        program, window, report = self.start_on_links_page(page)

        def assert_handed_off_unsent(address):
            self.assertEqual(self.wait_for_hand_off(), [address])
            program.wait_for_line(f"[Qorvelan] External navigation detected: {address}", 10)
            self.assertIn(f"[Qorvelan] Navigation to: {address}", program.stdout_lines())
            self.assertNotIn("[Qorvelan] Failed", program.stderr())
            self.record.unlink()

        window.click_element(report, "yuborish")
        assert_handed_off_unsent(f"{outside.base}/forma")
        window.click_element(report, "manzil")
        assert_handed_off_unsent(f"{outside.base}/manzil?x=1")
        # The link to "/" is inside; the service answers it with a redirect to the outside host.
        self.site.open_next(f"{outside.base}/qayta")
        window.click_element(report, "bosh")
        assert_handed_off_unsent(f"{outside.base}/qayta")

        self.assertEqual([p for p, _ in self.site.page_loads()], [page], "the window stays on its page")
        self.assertEqual(len(program.viewable_windows()), 1)

        # A window the page opens is judged as the main window is: its own load leaving the service is
        # handed off too.
        window.click_element(report, "oyna")
        assert_handed_off_unsent(f"{outside.base}/oyna")
        self.assertEqual(outside.requests, [], "the outside host heard nothing from the program")

    def test_the_page_process_that_replaces_a_crashed_one_judges_loads_too(self):
        outside = RecordingServer()
        self.addCleanup(outside.close)
        page = f"/chiqish?tashqi={outside.base}"
        program, window, report = self.start_on_links_page(page)
        for pid in program.web_process_pids():
            os.kill(pid, signal.SIGKILL)
        program.wait_for_line(f"[Qorvelan] Navigation to: http://{SERVICE_HOST}{page}", 10)
        wait_until(lambda: len([p for p, _ in self.site.page_loads() if p == page]) >= 2, 30, "the reloaded page")
        window.click_element(report, "manzil")
        self.assertEqual(self.wait_for_hand_off(), [f"{outside.base}/manzil?x=1"])
        # A popup's page in the new process is judged too.
        self.record.unlink()
        window.click_element(report, "oyna")
        self.assertEqual(self.wait_for_hand_off(), [f"{outside.base}/oyna"])
        self.assertEqual(outside.requests, [], "the outside host heard nothing from the program")


class RecordingServer:
    """A second loopback host standing for the world outside the service: records every request."""

    def __init__(self, address="127.0.0.1", name=None):
        """Listens on `address`; pages reach it as `name` when given (a name of the program's own hosts)."""
        self.requests = []
        self.fetch_destinations = []  # the engine's Sec-Fetch-Dest of each request (None: none sent)
        recorded = self.requests
        destinations = self.fetch_destinations

        class Handler(http.server.BaseHTTPRequestHandler):
            def handle_one(self):
                length = int(self.headers.get("Content-Length") or 0)
                recorded.append((self.command, self.path, self.headers.get("Cookie"), self.rfile.read(length)))
                destinations.append(self.headers.get("Sec-Fetch-Dest"))
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.end_headers()
                self.wfile.write(b"<p>tashqi</p>")

            do_GET = do_POST = handle_one

            def log_message(self, format, *args):  # noqa: A002 (signature fixed by the base class)
                pass

        self.server = http.server.ThreadingHTTPServer((address, 0), Handler)
        self.base = f"http://{name or address}:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


if __name__ == "__main__":
    harness.main()
