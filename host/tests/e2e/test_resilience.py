#!/usr/bin/python3
"""The window keeps showing something useful: the web content process ends, the service cannot be reached,
the page sends the bridge oversize or malformed calls."""

import http.server
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import threading
from pathlib import Path

import harness
from harness import E2ETestCase, hex_colour, wait_until

PAGES = Path(__file__).resolve().parents[2] / "src" / "shell" / "pages"
SERVICE = f"http://{harness.SERVICE_HOST}"
GREETING = "Hello, Aziz! Greetings from the Qorvelan desktop program!"


def page_colours(name):
    """The background and button colours a built-in page declares, as (r, g, b) tuples."""
    text = (PAGES / name).read_text(encoding="utf-8")
    return tuple(hex_colour(re.search(rf"--{var}:\s*(#[0-9a-fA-F]{{6}})", text).group(1)) for var in ("fon", "tugma"))


def lines_with(program, text):
    return [line for line in program.stderr().splitlines() if text in line]


def wait_for_page_shown(window, background, what):
    """Most of the window shows the page's background: the page is on screen, not a blank view."""
    wait_until(lambda: window.colour_share(background) > 0.5, 20, what, interval=0.5)


class WebProcessEnds(E2ETestCase):
    def kill_web_processes(self, program, spare=()):
        pids = wait_until(lambda: [p for p in program.web_process_pids() if p not in spare], 20,
                          "a web content process among the program's descendants")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        return pids

    @harness.timeout(100)
    def test_one_end_reloads_the_page_a_second_within_a_minute_shows_the_error_page(self):
        background, button = page_colours("page_stopped.html")
        program = self.start_program()
        window = program.wait_for_viewable_window(30)
        self.site.wait_for_page_load("/", 30)

        self.site.reset()
        killed = self.kill_web_processes(program)
        self.site.wait_for_page_load("/", 30)
        reloads = lines_with(program, "web content process")
        self.assertEqual(reloads, [f"[Qorvelan] The page's web content process crashed; reloading {SERVICE}/"])

        self.kill_web_processes(program, spare=killed)
        wait_until(lambda: len(lines_with(program, "web content process")) == 2, 20, "the second line")
        self.assertEqual(lines_with(program, "web content process")[1],
                         "[Qorvelan] The page's web content process crashed again within a minute; "
                         f"showing the error page for {SERVICE}/")
        wait_for_page_shown(window, background, "the error page on screen")

        # Its button asks for the service page again.
        self.site.reset()
        box = wait_until(lambda: window.colour_box(button), 10, "the retry button")
        window.click(box[0] + box[2] / 2, box[1] + box[3] / 2)
        self.site.wait_for_page_load("/", 30)
        self.assertIsNone(program.proc.poll())
        self.assertEqual(len(lines_with(program, "web content process")), 2)


class ServiceUnreachable(E2ETestCase):
    @harness.timeout(120)
    def test_offline_page_replaces_the_engine_error_and_the_service_page_returns_by_itself(self):
        background, _ = page_colours("page_unreachable.html")
        program = self.start_program()
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/", 30)

        self.site.stop()
        try:
            window.click_element(report, "darslar-havola")
            line = wait_until(lambda: lines_with(program, "Cannot load"), 20, "the offline line")
            self.assertEqual(len(line), 1, line)
            self.assertTrue(line[0].startswith(f"[Qorvelan] Cannot load {SERVICE}/darslar (network error)"), line)
            self.assertTrue(line[0].endswith("; showing the offline page"), line)
            wait_for_page_shown(window, background, "the offline page on screen")
        finally:
            self.site.start_again()

        # Loopback coming back changes no network availability: the page's timer brings it back, by the
        # page's own try: it asks the address first and loads it only once it answers.
        self.site.wait_for_page_load("/darslar", 45)
        self.assertEqual(len(lines_with(program, "Cannot load")), 1)
        self.assertLess(window.colour_share(background), 0.1, "the offline page is gone")
        asked = [entry["fetch_dest"] for entry in self.site.requests() if entry["path"] == "/darslar"]
        self.assertEqual(asked[:2], ["empty", "document"], "the page's own try, then the load")


class UntrustedCertificateServer:
    """HTTPS on localhost (both loopback addresses) with a self-signed certificate; records any request that
    gets through the handshake."""

    PORT = harness.SITE_PORT + 1

    def __init__(self, folder):
        key, cert = Path(folder) / "tls-key.pem", Path(folder) / "tls-cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", str(key), "-out", str(cert), "-days", "2", "-subj", "/CN=localhost",
                        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"],
                       check=True, capture_output=True, timeout=60)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.requests = []
        record = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                record.append(self.path)
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                connection, address = super().get_request()
                return context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

            def handle_error(self, request, client_address):
                pass  # the refused handshakes

        class Server6(Server):
            address_family = socket.AF_INET6

        self.servers = [Server(("127.0.0.1", self.PORT), Handler)]
        try:
            self.servers.append(Server6(("::1", self.PORT), Handler))
        except OSError:
            pass  # no IPv6 loopback here
        for server in self.servers:
            threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    def stop(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()


class CertificateRefused(E2ETestCase):
    @harness.timeout(90)
    def test_a_certificate_error_shows_the_offline_page_and_no_request_gets_through(self):
        background, _ = page_colours("page_unreachable.html")
        server = UntrustedCertificateServer(self.run_dir)
        self.addCleanup(server.stop)
        address = f"https://localhost:{server.PORT}/"
        self.site.open_next(address)
        program = self.start_program()
        window = program.wait_for_viewable_window(30)

        line = wait_until(lambda: lines_with(program, "Cannot load"), 30, "the offline line")
        self.assertEqual(line, [f"[Qorvelan] Cannot load {address} (certificate not accepted): the server's "
                                "certificate was not accepted: unknown issuer; showing the offline page"])
        wait_for_page_shown(window, background, "the offline page on screen")
        self.assertEqual(server.requests, [], "no request passed the refused certificate")


class BridgeLimits(E2ETestCase):
    def outcomes(self):
        posts = [r for r in self.site.requests() if r["path"] == "/__e2e/natija"]
        return json.loads(posts[-1]["body"]) if posts else None

    @harness.timeout(90)
    def test_oversize_and_malformed_calls_get_error_texts_and_greet_still_answers(self):
        self.site.open_next("/chegara")
        program = self.start_program()
        program.wait_for_viewable_window(30)
        outcomes = wait_until(self.outcomes, 60, "the limits page's report")

        def rejected(text):
            return {"state": "rejected", "value": text}

        self.assertNotIn("crashed", outcomes)
        self.assertEqual(outcomes["oversize"], rejected("the call's arguments exceed 1048576 bytes"))
        self.assertEqual(outcomes["number"], rejected("the call's arguments must be a JSON object, not a number"))
        self.assertEqual(outcomes["text"], rejected("the call's arguments must be a JSON object, not a string"))
        self.assertEqual(outcomes["nullArgs"], rejected("the call's arguments must be a JSON object, not null"))
        self.assertEqual(outcomes["emptyName"], rejected("the call names no command"))
        self.assertEqual(outcomes["longName"], rejected("the command name is longer than 256 bytes"))
        self.assertEqual(outcomes["percentName"], rejected("Command %zz% not found"))
        self.assertEqual(outcomes["greetAfter"], {"state": "resolved", "value": GREETING})
        self.assertEqual(outcomes["surrogateName"]["state"], "rejected", outcomes["surrogateName"])
        self.assertEqual(outcomes["greetLast"], {"state": "resolved", "value": GREETING})
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    harness.main()
