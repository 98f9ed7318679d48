#!/usr/bin/python3
"""Loopback test site for the end-to-end tests and the demo.

Serves a small Uzbek site on 127.0.0.1 and ::1 (so that "localhost" works whichever address the client
tries first), records every request and exposes the record to tests:

  GET  /__e2e/requests  JSON list of recorded requests (method, path, host, cookies, ...)
  POST /__e2e/reset     forget the recorded requests
  *    /__e2e/loaded    a page reports its load event (sent by /sayt.js); recorded like any request
  PUT  /__e2e/files/N   keep the body as a file served at GET /fayl/N (query: type=<content type>,
                        attachment=1 to serve it as a download, trickle=1 to send it slowly)

Every answer is `Cache-Control: no-store`, except the files under /kesh/: versioned assets as a site
serves them, kept by the browser for a year without asking again.

Stops cleanly on SIGTERM or SIGINT.
"""

import argparse
import errno
import html
import http.cookies
import http.server
import json
import re
import signal
import socket
import sys
import threading
import time
import urllib.parse
from pathlib import Path

WWW = Path(__file__).resolve().parent / "www"
SESSION_COOKIE = "sessiya"
SESSION_MAX_AGE = 30 * 24 * 3600
MAX_RECORDED_BODY = 64 * 1024

STATIC = {
    "/sayt.css": ("sayt.css", "text/css; charset=utf-8"),
    "/sayt.js": ("sayt.js", "text/javascript; charset=utf-8"),
}
KEPT = {
    "/kesh/kesh.css": ("kesh.css", "text/css; charset=utf-8"),
    "/kesh/belgi.svg": ("belgi.svg", "image/svg+xml"),
}
KEPT_CACHE = "public, max-age=31536000, immutable"
PAGES = {
    "/darslar": "darslar.html",
    "/testlar": "testlar.html",
}


class RequestLog:
    """Every request the site saw, shared by the IPv4 and IPv6 listeners."""

    def __init__(self):
        self._lock = threading.Lock()
        self._entries = []

    def add(self, entry):
        with self._lock:
            self._entries.append(entry)

    def snapshot(self):
        with self._lock:
            return list(self._entries)

    def clear(self):
        with self._lock:
            self._entries.clear()


def read_page(name, port):
    return (WWW / name).read_text(encoding="utf-8").replace("{{PORT}}", str(port))


def signed_in_name(cookies):
    value = cookies.get(SESSION_COOKIE)
    if not value:
        return None
    return urllib.parse.unquote(value) or None


def account_section(name):
    if name is None:
        return (
            '<form id="kirish-shakli" method="post" action="/kirish">\n'
            '  <label for="ism">Ismingiz</label>\n'
            '  <input id="ism" data-e2e name="ism" autocomplete="off" autofocus>\n'
            '  <button id="kirish-tugma" data-e2e type="submit">Kirish</button>\n'
            "</form>"
        )
    return (
        f'<p id="salom">Xush kelibsiz, {html.escape(name)}!</p>\n'
        '<form method="post" action="/chiqish">\n'
        '  <button id="chiqish-tugma" data-e2e type="submit">Chiqish</button>\n'
        "</form>"
    )


class SiteHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QorvelanTestSite/1"
    log = None  # RequestLog, set by make_servers
    verbose = False

    # --- plumbing -------------------------------------------------------------------------------------

    def log_message(self, format, *args):  # noqa: A002 (signature fixed by the base class)
        if self.verbose:
            sys.stderr.write("serve.py: %s - %s\n" % (self.address_string(), format % args))

    def _cookies(self):
        jar = http.cookies.SimpleCookie()
        try:
            jar.load(self.headers.get("Cookie", ""))
        except http.cookies.CookieError:
            return {}
        return {key: morsel.value for key, morsel in jar.items()}

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _record(self, body):
        self.log.add({
            "t": time.time(),
            "method": self.command,
            "path": self.path,
            "host": self.headers.get("Host", ""),
            "cookies": self._cookies(),
            "origin": self.headers.get("Origin"),
            "referer": self.headers.get("Referer"),
            "user_agent": self.headers.get("User-Agent"),
            "accept_language": self.headers.get("Accept-Language"),
            "fetch_dest": self.headers.get("Sec-Fetch-Dest"),
            "peer": self.client_address[0],
            "body": body[:MAX_RECORDED_BODY].decode("utf-8", "replace"),
        })

    def _send(self, status, body=b"", content_type="text/html; charset=utf-8", headers=(), cache="no-store"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", cache)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _page(self, name):
        return read_page(name, self.server.server_address[1])

    def _redirect_home(self, cookie_header=None):
        headers = [("Location", "/")]
        if cookie_header:
            headers.append(("Set-Cookie", cookie_header))
        self._send(303, headers=headers)

    # --- routes ---------------------------------------------------------------------------------------

    def _handle(self):
        body = self._body() if self.command == "POST" else b""
        path = urllib.parse.urlsplit(self.path).path

        if path == "/__e2e/requests" and self.command == "GET":
            payload = json.dumps(self.log.snapshot(), ensure_ascii=False).encode("utf-8")
            return self._send(200, payload, "application/json; charset=utf-8")
        if path == "/__e2e/reset" and self.command == "POST":
            self.log.clear()
            self.server.home_redirect[0] = None
            self.server.files.clear()
            return self._send(204)
        if path.startswith("/__e2e/files/") and self.command == "PUT":
            return self._keep_file(urllib.parse.unquote(path[len("/__e2e/files/"):]))
        if path == "/__e2e/home" and self.command == "POST":
            # The next GET / is sent on to this path: how a test opens a page of its own in the
            # program, whose home address is fixed when it is built.
            self.server.home_redirect[0] = body.decode("utf-8") or None
            return self._send(204)

        self._record(body)

        if path == "/__e2e/loaded" or (path.startswith("/__e2e/") and self.command == "POST"):
            return self._send(204)
        if self.command == "POST" and path == "/kirish":
            return self._sign_in(body)
        if self.command == "POST" and path == "/chiqish":
            return self._redirect_home(f"{SESSION_COOKIE}=; Max-Age=0; Path=/")
        if path == "/sekin-qayta":
            # A redirect that keeps the method and body (307) to ?manzil=, after a second: time for the
            # page to change its own address while its load is under way.
            time.sleep(1.0)
            target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("manzil", ["/"])[0]
            return self._send(307, headers=[("Location", target)])
        if path == "/ajratilgan" and self.command == "GET":
            # A page that asks for a browsing-context group of its own: the engine may move it to a new
            # page in another process.
            return self._send(200, self._page("ajratilgan.html").encode("utf-8"),
                              headers=[("Cross-Origin-Opener-Policy", "same-origin")])
        if self.command not in ("GET", "HEAD"):
            return self._send(405, b"", headers=[("Allow", "GET, HEAD")])
        if path == "/" and self.server.home_redirect[0]:
            target, self.server.home_redirect[0] = self.server.home_redirect[0], None
            return self._send(303, headers=[("Location", target)])
        if path == "/":
            page = self._page("bosh.html").replace(
                "<!--HISOB-->", account_section(signed_in_name(self._cookies())))
            return self._send(200, page.encode("utf-8"))
        if path in PAGES:
            return self._send(200, self._page(PAGES[path]).encode("utf-8"))
        if re.fullmatch(r"/[a-z0-9_-]+", path) and (WWW / (path[1:] + ".html")).is_file():
            return self._send(200, self._page(path[1:] + ".html").encode("utf-8"))
        if path.startswith("/fayl/") and urllib.parse.unquote(path[len("/fayl/"):]) in self.server.files:
            return self._send_file(self.server.files[urllib.parse.unquote(path[len("/fayl/"):])])
        if path.startswith("/tashqi/"):
            return self._send(200, self._page("tashqi.html").encode("utf-8"))
        if path in STATIC:
            name, content_type = STATIC[path]
            return self._send(200, (WWW / name).read_bytes(), content_type)
        if path in KEPT:
            name, content_type = KEPT[path]
            return self._send(200, (WWW / name).read_bytes(), content_type, cache=KEPT_CACHE)
        return self._send(404, self._page("topilmadi.html").encode("utf-8"))

    def _keep_file(self, name):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        self.server.files[name] = {
            "name": name,
            "body": self._body(),
            "type": query.get("type", ["application/octet-stream"])[0],
            "attachment": query.get("attachment") == ["1"],
            "trickle": query.get("trickle") == ["1"],
        }
        return self._send(204)

    def _send_file(self, kept):
        headers = []
        if kept["attachment"]:
            headers.append(("Content-Disposition", f'attachment; filename="{kept["name"]}"'))
        if not kept["trickle"]:
            return self._send(200, kept["body"], kept["type"], headers)
        # A slow transfer: the whole length is announced, then 1 KiB every 100 ms.
        self.send_response(200)
        self.send_header("Content-Type", kept["type"])
        self.send_header("Content-Length", str(len(kept["body"])))
        for header in headers:
            self.send_header(*header)
        self.end_headers()
        body = kept["body"]
        try:
            for start in range(0, len(body), 1024):
                self.wfile.write(body[start:start + 1024])
                self.wfile.flush()
                time.sleep(0.1)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return None

    def _sign_in(self, body):
        fields = urllib.parse.parse_qs(body.decode("utf-8", "replace"))
        name = (fields.get("ism") or [""])[0].strip()
        if not name:
            return self._redirect_home()
        value = urllib.parse.quote(name, safe="")
        return self._redirect_home(
            f"{SESSION_COOKIE}={value}; Max-Age={SESSION_MAX_AGE}; Path=/; HttpOnly; SameSite=Lax")

    do_GET = do_POST = do_HEAD = do_PUT = _handle


class IPv4Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False  # keep-alive connections from the browser must not hold up shutdown


class IPv6Server(IPv4Server):
    address_family = socket.AF_INET6

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        super().server_bind()


def make_servers(port, log, verbose):
    handler = type("BoundSiteHandler", (SiteHandler,), {"log": log, "verbose": verbose})
    home_redirect = [None]  # shared by both listeners
    servers = [IPv4Server(("127.0.0.1", port), handler)]
    try:
        servers.append(IPv6Server(("::1", port), handler))
    except OSError as error:
        # No IPv6 loopback here: clients resolving localhost can only reach 127.0.0.1 anyway.
        if error.errno not in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT):
            servers[0].server_close()
            raise
        if verbose:
            sys.stderr.write(f"serve.py: no IPv6 loopback ({error}), serving 127.0.0.1 only\n")
    files = {}  # kept by PUT /__e2e/files/<name>, shared by both listeners
    for server in servers:
        server.home_redirect = home_redirect
        server.files = files
    return servers


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=47301)
    parser.add_argument("--verbose", action="store_true", help="log each request to stderr")
    args = parser.parse_args(argv)

    try:
        servers = make_servers(args.port, RequestLog(), args.verbose)
    except OSError as error:
        sys.stderr.write(f"serve.py: cannot listen on port {args.port}: {error}\n")
        return 2

    # Blocked before the listener threads start, so only sigwait below receives them.
    stop_signals = {signal.SIGTERM, signal.SIGINT}
    signal.pthread_sigmask(signal.SIG_BLOCK, stop_signals)
    threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
               for s in servers]
    for thread in threads:
        thread.start()
    addresses = ", ".join(f"{s.server_address[0]}:{s.server_address[1]}" for s in servers)
    print(f"serve.py: listening on {addresses}", flush=True)

    signal.sigwait(stop_signals)
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
