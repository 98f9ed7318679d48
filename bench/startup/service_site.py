"""The service's home page as a real site serves it, for the bench on a learner's link.

Weight: a server-rendered document, a style sheet, a deferred script and five pictures (a logo, a wide
photograph and three card photographs), about 320 KB over the wire; text is sent compressed (gzip),
as a site does. The text is drawn from a small Uzbek vocabulary by a seeded generator, so it compresses
as prose does, and every start of the bench serves the same bytes.

Cache headers, as a service that ships versioned assets does:
  document  `Cache-Control: no-cache` with `ETag` and `Last-Modified`: kept, but asked again on every
            start (a conditional request; 304 while the service has not changed it), so a new release
            of the service reaches the learner at once
  assets    names carry a hash of their content, `Cache-Control: public, max-age=31536000, immutable`:
            a kept copy is used without asking
  favicon   `max-age=604800`
The first visit gets a sign-in cookie (30 days), which the next start must send back.
"""

import email.utils
import gzip
import hashlib
import json
import random
import time
from pathlib import Path
from typing import NamedTuple

import pictures

PAGES = Path(__file__).resolve().parent / "pages"
SESSION_COOKIE = "sessiya"
SESSION_MAX_AGE = 30 * 24 * 3600
DOCUMENT_CACHE = "no-cache"
ASSET_CACHE = "public, max-age=31536000, immutable"
FAVICON_CACHE = "max-age=604800"
RELEASED = email.utils.formatdate(1_790_000_000, usegmt=True)  # the service's last release
QUESTIONS_ON_PAGE = 120
QUESTION_BANK = 1200
STYLE_RULES = 2000

# name -> (width, height, seed, textured rows)
PICTURES = {
    "logo": (48, 48, 31, (0, 0)),
    "bosh": (960, 400, 32, (170, 212)),
    "belgilar": (320, 180, 33, (70, 105)),
    "chorrahalar": (320, 180, 34, (70, 105)),
    "piyodalar": (320, 180, 35, (70, 105)),
}

WORDS = ("yo'l harakati qoidalari haydovchi piyoda chorraha belgi svetofor tezlik transport vosita avtomobil "
         "to'xtash burilish o'ng chap oldinda orqada bosh yo'nalish qatnov qism chiziq o'tish joy aholi "
         "punkti tashqarisida ruxsat etiladi taqiqlanadi kerak mumkin emas qaysi holatda birinchi bo'lib "
         "o'tadi javob savol to'g'ri noto'g'ri belgisi ostida ustida yonida masofa metr soatiga kilometr "
         "yomg'ir qor tuman kechasi kunduzi chiroq signal ogohlantiruvchi buyuruvchi axborot servis "
         "qo'shimcha tramvay avtobus velosiped mototsikl yuk shatakka olish quvib o'tish qayrilish").split()


class Answer(NamedTuple):
    status: int
    headers: list  # [(name, value)]
    body: bytes


class Request(NamedTuple):
    """What the site's log keeps of one request."""
    path: str
    status: int
    sent: int  # body bytes sent
    conditional: bool  # carried If-None-Match or If-Modified-Since
    cookie: bool  # carried the sign-in cookie
    at: float  # wall clock (time.time()) when the site received it


def _prose(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def _hash(data):
    return hashlib.sha256(data).hexdigest()[:10]


def _style(rng):
    rules = [(PAGES / "xizmat.css").read_text()]
    properties = ("margin", "padding", "border-radius", "gap", "font-size", "line-height", "width", "max-width")
    colours = ("#1d5b3a", "#e0a100", "#f6f7f5", "#1b1f1d", "#555", "#fff", "#c62828", "#2e7d32")
    for index in range(STYLE_RULES):
        name = f"{rng.choice(WORDS).replace(chr(39), '')}-{rng.choice(WORDS).replace(chr(39), '')}-{index}"
        body = "; ".join(f"{rng.choice(properties)}: {rng.randrange(0, 48)}px" for _ in range(rng.randrange(2, 5)))
        rules.append(f".{name} {{ {body}; color: {rng.choice(colours)}; }}")
    return "\n".join(rules).encode()


def _script(rng):
    bank = [{"id": index, "savol": _prose(rng, rng.randrange(8, 20)) + "?",
             "javoblar": [_prose(rng, rng.randrange(3, 9)) for _ in range(rng.randrange(2, 5))],
             "togri": rng.randrange(0, 2), "rasm": rng.random() < 0.4}
            for index in range(QUESTION_BANK)]
    return ("const SAVOLLAR = " + json.dumps(bank, ensure_ascii=False) + ";\n"
            + (PAGES / "xizmat.js").read_text()).encode()


class ServiceSite:
    """The files and their headers, built once; answers GET requests and logs them."""

    def __init__(self, report_origin):
        rng = random.Random(4242)
        self._files = {}  # path -> (body, content type, Cache-Control, compressed)
        style, script = _style(rng), _script(rng)
        style_path, script_path = f"/assets/xizmat.{_hash(style)}.css", f"/assets/xizmat.{_hash(script)}.js"
        self._files[style_path] = (style, "text/css; charset=utf-8", ASSET_CACHE, True)
        self._files[script_path] = (script, "text/javascript; charset=utf-8", ASSET_CACHE, True)
        document = (PAGES / "xizmat.html").read_text()
        for name, (width, height, seed, band) in PICTURES.items():
            data = pictures.png(width, height, seed, band)
            path = f"/rasm/{name}.{_hash(data)}.png"
            self._files[path] = (data, "image/png", ASSET_CACHE, False)
            document = document.replace(f"{{{{PICTURE:{name}}}}}", path)
        questions = "\n".join(f'      <li><a href="/testlar/{index}">{_prose(rng, rng.randrange(10, 24))}?</a></li>'
                              for index in range(QUESTIONS_ON_PAGE))
        document = (document.replace("{{STYLE}}", style_path).replace("{{SCRIPT}}", script_path)
                    .replace("{{QUESTIONS}}", questions).replace("{{REPORT}}", report_origin)).encode()
        self._document = (document, "text/html; charset=utf-8", DOCUMENT_CACHE, True)
        self._etag = f'"{_hash(document)}"'
        self._favicon = (pictures.png(16, 16, 36, (0, 0)), "image/png", FAVICON_CACHE, False)
        self._gzipped = {}
        self.log = []

    def weight(self):
        """Bytes over the wire for the whole page (compressed where the site compresses)."""
        return sum(len(self._encoded(entry, True)) for entry in [self._document, *self._files.values()])

    def answer(self, path, headers):
        """headers: the request's (a mapping with .get, case-insensitive names)."""
        cookie = f"{SESSION_COOKIE}=" in (headers.get("Cookie") or "")
        conditional = bool(headers.get("If-None-Match") or headers.get("If-Modified-Since"))
        gzip_ok = "gzip" in (headers.get("Accept-Encoding") or "")
        if path == "/favicon.ico":
            entry, extra = self._favicon, []
        elif path in self._files:
            entry, extra = self._files[path], []
        else:  # every other address is the home page (the program's home address is fixed at build time)
            entry, extra = self._document, [("ETag", self._etag), ("Last-Modified", RELEASED)]
            if not cookie:
                token = f"{random.getrandbits(64):016x}"
                extra.append(("Set-Cookie", f"{SESSION_COOKIE}={token}; Max-Age={SESSION_MAX_AGE}; Path=/; "
                                            "HttpOnly; SameSite=Lax"))
            if headers.get("If-None-Match") == self._etag:
                self.log.append(Request(path, 304, 0, conditional, cookie, time.time()))
                return Answer(304, [("Cache-Control", entry[2]), *extra], b"")
        body, content_type, cache, compressed = entry
        answer_headers = [("Content-Type", content_type), ("Cache-Control", cache), *extra]
        if compressed:
            answer_headers.append(("Vary", "Accept-Encoding"))
            if gzip_ok:
                answer_headers.append(("Content-Encoding", "gzip"))
        body = self._encoded(entry, gzip_ok)
        self.log.append(Request(path, 200, len(body), conditional, cookie, time.time()))
        return Answer(200, answer_headers, body)

    def _encoded(self, entry, gzip_ok):
        body, _, _, compressed = entry
        if not (compressed and gzip_ok):
            return body
        key = id(body)
        if key not in self._gzipped:
            self._gzipped[key] = gzip.compress(body, 6, mtime=0)
        return self._gzipped[key]
