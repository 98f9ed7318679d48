"""End-to-end test harness: the real program on a private X server against the loopback test site.

Standard library only (Debian's /usr/bin/python3). Each test file is a script:

    /usr/bin/python3 test_window.py --program build/test/qorvelan_desktop [--output DIR] [unittest args]

Per test class: one Xvfb (no window manager), one private D-Bus session bus and the site server from
host/tests/site/serve.py. Per test: the program with a fresh HOME and XDG folders, its stdout and stderr
captured to files. On failure the test's output folder receives a screenshot of the screen, the program's
output, the site's request log and the X window tree.
"""

import argparse
import collections
import contextlib
import ctypes
import ctypes.util
import functools
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
SITE_SERVER = HERE.parent / "site" / "serve.py"
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

SITE_PORT = 47301
SERVICE_HOST = f"localhost:{SITE_PORT}"
WINDOW_TITLE = "Yo'l harakati qoidalari bo'yicha testlar"
SCREEN_SIZE = (1920, 1080)

LINE_IMMEDIATE = "[Qorvelan] Immediate start, showing window"
LINE_AUTOSTART = "[Qorvelan] Auto-start detected, waiting 60s before showing window"
LINE_SHOWN_AFTER_DELAY = "[Qorvelan] Showing window after delay"
FATAL_EXIT_STATUS = 101


class Config:
    """Set once by main() from the command line (or the environment when run by hand)."""

    program = os.environ.get("QV_E2E_PROGRAM")
    output = Path(os.environ.get("QV_E2E_OUTPUT", "e2e-output")).resolve()


class WaitTimeout(AssertionError):
    pass


class TestTimeout(AssertionError):
    pass


def wait_until(predicate, timeout, what, interval=0.1):
    """Polls predicate until it returns something truthy; returns that value or fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


_LIBC = ctypes.CDLL(None, use_errno=True)  # loaded here: the child between fork and exec must not load
_PR_SET_PDEATHSIG = 1


ProcStat = collections.namedtuple("ProcStat", "pid name state ppid pgrp")


def proc_stats():
    """The head of every process's /proc/<pid>/stat: pid, name, state, parent and process group."""
    stats = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue  # ended meanwhile
        # "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        state, ppid, pgrp = stat[stat.rindex(")") + 2:].split()[:3]
        stats.append(ProcStat(int(entry), name, state, int(ppid), int(pgrp)))
    return stats


def descendants_of(root):
    """(pid, name) of every process below root."""
    children = {}
    for stat in proc_stats():
        children.setdefault(stat.ppid, []).append((stat.pid, stat.name))
    found, queue = [], [root]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child[0])
    return found


def _child_setup(close_fds=()):
    """Runs in the child before exec: dies with the test runner, optionally closes stdout/stderr."""
    _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    for fd in close_fds:
        os.close(fd)


def _stop_process_group(proc, grace=5.0):
    """Ends a process we started in its own session, then anything it left in that group."""
    if proc.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    with contextlib.suppress(ProcessLookupError):
        os.killpg(proc.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        proc.wait(grace)


# --- X11 access through libX11 ------------------------------------------------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetAtomName.restype = ctypes.c_void_p
    xlib.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
        ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_void_p)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    return xlib


class XConnection:
    """One Xlib connection to the test display. X errors (a window that vanished) are ignored; the
    checks that follow see the consequence."""

    _ignore_errors = _X_ERROR_HANDLER(lambda display, event: 0)

    def __init__(self, display_name):
        self._xlib = _load_xlib()
        self._xlib.XSetErrorHandler(self._ignore_errors)
        self._display = self._xlib.XOpenDisplay(display_name.encode())
        if not self._display:
            raise RuntimeError(f"cannot open X display {display_name}")

    def close(self):
        if self._display:
            self._xlib.XCloseDisplay(self._display)
            self._display = None

    def atom(self, name):
        return self._xlib.XInternAtom(self._display, name.encode(), 0)

    def atom_name(self, atom):
        pointer = self._xlib.XGetAtomName(self._display, atom)
        if not pointer:
            return None
        name = ctypes.string_at(pointer).decode()
        self._xlib.XFree(pointer)
        return name

    def property(self, window, name):
        """Returns (type name, format, raw bytes or list of ints) or None when the property is absent."""
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        count = ctypes.c_ulong()
        remaining = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self._xlib.XGetWindowProperty(
            self._display, window, self.atom(name), 0, 1 << 20, 0, 0,
            ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(count),
            ctypes.byref(remaining), ctypes.byref(data))
        if status != 0 or actual_type.value == 0:
            if data.value:
                self._xlib.XFree(data)
            return None
        try:
            if actual_format.value == 8:
                value = ctypes.string_at(data.value, count.value)
            elif actual_format.value == 16:
                value = list((ctypes.c_short * count.value).from_address(data.value))
            else:  # format 32 arrives as an array of C longs
                value = list((ctypes.c_long * count.value).from_address(data.value))
        finally:
            self._xlib.XFree(data)
        return self.atom_name(actual_type.value), actual_format.value, value

    def send_delete_window(self, window):
        """What a window manager sends when the user clicks the close box."""
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        self._xlib.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        self._xlib.XSync(self._display, 0)


# --- the X server, the session bus and the site ---------------------------------------------------------

class Xvfb:
    """A private X server on a free display, 24-bit colour, no window manager."""

    def __init__(self, log_dir, screen=SCREEN_SIZE):
        read_end, write_end = os.pipe()
        self._log = open(Path(log_dir) / "xvfb.log", "wb")
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{screen[0]}x{screen[1]}x24", "-nolisten", "tcp", "-noreset"],
                stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
                pass_fds=[write_end], start_new_session=True, preexec_fn=_child_setup)
        finally:
            os.close(write_end)
        try:
            self.display = f":{self._read_display_number(read_end)}"
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.x = XConnection(self.display)

    def _read_display_number(self, fd, timeout=30.0):
        text = b""
        deadline = time.monotonic() + timeout
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
                raise RuntimeError("Xvfb did not report its display number")
            chunk = os.read(fd, 64)
            if not chunk:
                raise RuntimeError(f"Xvfb exited early (status {self.proc.poll()}), see xvfb.log")
            text += chunk
        return int(text.strip())

    def screenshot(self, path):
        tool = shutil.which("import") or shutil.which("import-im6.q16")
        if tool is None:
            return "no ImageMagick import tool"
        result = subprocess.run([tool, "-display", self.display, "-window", "root", str(path)],
                                capture_output=True, timeout=30)
        return result.stderr.decode(errors="replace")

    def window_tree(self):
        result = subprocess.run(["xwininfo", "-display", self.display, "-root", "-tree"],
                                capture_output=True, timeout=30)
        return result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")

    def stop(self):
        if getattr(self, "x", None):
            self.x.close()
        _stop_process_group(self.proc)
        self._log.close()


class SessionBus:
    """A private D-Bus session bus, so nothing falls back to autolaunching one that outlives the test."""

    def __init__(self, run_dir):
        socket_path = Path(run_dir) / "bus"
        self.address = f"unix:path={socket_path}"
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={self.address}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=_child_setup)
        wait_until(lambda: socket_path.exists() or self.proc.poll() is not None, 15,
                   "the session bus socket")
        if self.proc.poll() is not None:
            raise RuntimeError(f"dbus-daemon exited with status {self.proc.returncode}")

    def stop(self):
        _stop_process_group(self.proc)


class SiteServer:
    """host/tests/site/serve.py on the service port, with its request log."""

    def __init__(self, log_dir, port=SITE_PORT):
        self.port = port
        self._log_path = Path(log_dir) / "site-server.log"
        self._start("wb")
        try:
            wait_until(self._ready, 20, f"the site server on port {port}")
        except WaitTimeout:
            self.stop()
            raise RuntimeError(
                f"site server did not start on port {port} (in use by another run?): "
                + self._log_path.read_text(errors="replace"))

    def _start(self, log_mode):
        self._log = open(self._log_path, log_mode)
        self.proc = subprocess.Popen(
            [PYTHON, str(SITE_SERVER), "--port", str(self.port)],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            start_new_session=True, preexec_fn=_child_setup)

    def _ready(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"site server exited: {self._log_path.read_text(errors='replace')}")
        try:
            self.requests()
            return True
        except OSError:
            return False

    def _call(self, method, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method=method)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.read()

    def requests(self):
        return json.loads(self._call("GET", "/__e2e/requests"))

    def open_next(self, path):
        """The program's next request for the home page is redirected to `path`."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/__e2e/home", data=path.encode(), method="POST")
        urllib.request.urlopen(request, timeout=10).close()

    def reset(self):
        self._call("POST", "/__e2e/reset")

    def put_file(self, name, data, content_type, attachment=False, trickle=False):
        """Serves `data` at /fayl/<name> on the service host until the next reset."""
        query = urllib.parse.urlencode({"type": content_type, "attachment": int(attachment), "trickle": int(trickle)})
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.port}/__e2e/files/{urllib.parse.quote(name)}?{query}", data=data, method="PUT")
        urllib.request.urlopen(request, timeout=10).close()
        return "/fayl/" + urllib.parse.quote(name)

    def page_loads(self, host=SERVICE_HOST):
        """Pages whose load event reached the server from `host`: a list of (path, report)."""
        loads = []
        for entry in self.requests():
            split = urllib.parse.urlsplit(entry["path"])
            if split.path != "/__e2e/loaded" or entry["host"] != host:
                continue
            path = urllib.parse.parse_qs(split.query).get("path", [""])[0]
            try:
                report = json.loads(entry["body"]) if entry["body"] else {}
            except ValueError:
                report = {}
            loads.append((path, report))
        return loads

    def wait_for_page_load(self, path, timeout, host=SERVICE_HOST):
        def loaded():
            return next((report for p, report in self.page_loads(host) if p == path), None)
        return wait_until(loaded, timeout, f"the load event of {host}{path}", interval=0.25)

    def stop(self):
        _stop_process_group(self.proc)
        self._log.close()

    def start_again(self):
        """After stop(): the service comes back on the same port (its request record starts empty)."""
        self._start("ab")
        wait_until(self._ready, 20, f"the site server on port {self.port} again")


# --- the program under test ------------------------------------------------------------------------------

class Window:
    """A top-level X window and the properties the tests read."""

    def __init__(self, xvfb, window_id):
        self._xvfb = xvfb
        self._x = xvfb.x
        self.id = window_id

    def __repr__(self):
        return f"Window(0x{self.id:x})"

    def net_wm_name(self):
        """(type, bytes) of _NET_WM_NAME, or None."""
        prop = self._x.property(self.id, "_NET_WM_NAME")
        return None if prop is None else (prop[0], prop[2])

    def pid(self):
        prop = self._x.property(self.id, "_NET_WM_PID")
        return prop[2][0] if prop and prop[2] else None

    def normal_hints(self):
        """WM_NORMAL_HINTS as a dict: flags and the sizes the flags declare."""
        prop = self._x.property(self.id, "WM_NORMAL_HINTS")
        if prop is None:
            return None
        values = prop[2] + [0] * (18 - len(prop[2]))
        flags = values[0]
        hints = {"flags": flags}
        if flags & (1 << 4):  # PMinSize
            hints["min"] = (values[5], values[6])
        if flags & (1 << 5):  # PMaxSize
            hints["max"] = (values[7], values[8])
        if flags & (1 << 8):  # PBaseSize
            hints["base"] = (values[15], values[16])
        return hints

    def protocols(self):
        prop = self._x.property(self.id, "WM_PROTOCOLS")
        return [self._x.atom_name(atom) for atom in prop[2]] if prop else []

    def info(self):
        """Geometry and map state from xwininfo: dict with x, y, width, height, map_state."""
        result = subprocess.run(["xwininfo", "-display", self._xvfb.display, "-id", hex(self.id)],
                                capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            return None
        fields = {
            "x": r"Absolute upper-left X:\s+(-?\d+)", "y": r"Absolute upper-left Y:\s+(-?\d+)",
            "width": r"Width:\s+(\d+)", "height": r"Height:\s+(\d+)", "map_state": r"Map State:\s+(\w+)",
        }
        info = {}
        for key, pattern in fields.items():
            match = re.search(pattern, result.stdout)
            if match is None:
                return None
            info[key] = match.group(1) if key == "map_state" else int(match.group(1))
        return info

    def is_viewable(self):
        info = self.info()
        return info is not None and info["map_state"] == "IsViewable"

    def capture_rgb(self):
        """The window's pixels now: (width, height, bytes of 8-bit RGB triples, row by row)."""
        info = self.info()
        tool = shutil.which("import") or shutil.which("import-im6.q16")
        if tool is None or info is None:
            raise AssertionError("cannot capture the window (no ImageMagick import tool or no window)")
        result = subprocess.run([tool, "-display", self._xvfb.display, "-window", hex(self.id), "-depth", "8", "rgb:-"],
                                capture_output=True, timeout=30)
        width, height = info["width"], info["height"]
        if result.returncode != 0 or len(result.stdout) != width * height * 3:
            raise AssertionError(f"window capture failed: {result.stderr.decode(errors='replace')}")
        return width, height, result.stdout

    def _sampled_pixels(self, colour):
        """(sampled, [(x, y) of every sampled pixel that has exactly `colour`]) over every other row and
        column of the window: a fair sample, four times faster than every pixel."""
        width, height, data = self.capture_rgb()
        pixel = bytes(colour)
        row_bytes = width * 3
        sampled, found = 0, []
        for y in range(0, height, 2):
            row = data[y * row_bytes:(y + 1) * row_bytes]
            for x in range(0, width, 2):
                sampled += 1
                if row[x * 3:x * 3 + 3] == pixel:
                    found.append((x, y))
        return sampled, found

    def colour_share(self, colour):
        """Share (0..1) of the window's pixels that have exactly `colour`, an (r, g, b) tuple."""
        sampled, found = self._sampled_pixels(colour)
        return len(found) / sampled

    def colour_box(self, colour):
        """Bounding box (x, y, w, h) in client coordinates of the pixels that have exactly `colour`, or None."""
        _, found = self._sampled_pixels(colour)
        if not found:
            return None
        xs = [x for x, _ in found]
        ys = [y for _, y in found]
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def xprop(self):
        result = subprocess.run(["xprop", "-display", self._xvfb.display, "-id", hex(self.id)],
                                capture_output=True, text=True, timeout=30)
        return result.stdout + result.stderr

    def close(self):
        self._x.send_delete_window(self.id)

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self._xvfb.display},
                       check=True, capture_output=True, timeout=30)

    def click(self, x, y, button=1):
        """A real pointer click (XTEST) at client coordinates; with no window manager the pointer's
        window also gets the keyboard."""
        self._xdotool("mousemove", "--window", str(self.id), str(round(x)), str(round(y)),
                      "click", str(button))

    def click_element(self, report, element_id):
        """Clicks the middle of an element whose box a page's load report (sayt.js) carries."""
        box = report["boxes"][element_id]
        self.click(box["x"] + box["w"] / 2, box["y"] + box["h"] / 2)

    def type_text(self, text):
        self._xdotool("type", "--delay", "20", text)

    def press(self, *keys):
        self._xdotool("key", *keys)


def _with_host_names(hosts, folder, command):
    """`command` in a mount namespace of its own whose /etc/hosts also names `hosts` (name -> address):
    names that lead to this machine's loopback without being loopback names to the engine. The namespace
    needs root, as the README's test command runs; the command keeps its process (unshare and sh exec)."""
    if os.geteuid() != 0:
        raise RuntimeError("host names of the test's own need root (a mount namespace for /etc/hosts)")
    table = Path(folder) / "hosts"
    table.write_text(Path("/etc/hosts").read_text()
                     + "".join(f"{address} {name}\n" for name, address in hosts.items()))
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" /etc/hosts && exec "$@"', str(table), *command]


class Program:
    """The program under test, started with a fresh profile on the test display.

    stdout / stderr: "file" (captured), "closed" (the descriptor is closed before exec) or
    "broken-pipe" (a pipe whose reading end is already closed)."""

    def __init__(self, session, executable, args=(), stdout="file", stderr="file", home=None, extra_env=None,
                 hosts=None):
        self._session = session
        self.executable = executable
        # A given home folder carries the profile over from an earlier run.
        self.home = Path(home) if home else Path(tempfile.mkdtemp(prefix="home-", dir=session.run_dir))
        self.stdout_path = session.run_dir / f"program-{id(self):x}.stdout"
        self.stderr_path = session.run_dir / f"program-{id(self):x}.stderr"
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND_", "DBUS_", "GDK_", "GTK_", "WEBKIT_"))}
        run_dir = self.home / "run"
        run_dir.mkdir(mode=0o700, exist_ok=True)
        env.update({
            "DISPLAY": session.xvfb.display,
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.home / "data"),
            "XDG_CACHE_HOME": str(self.home / "cache"),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_RUNTIME_DIR": str(run_dir),
            "DBUS_SESSION_BUS_ADDRESS": session.bus.address,
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
        })
        env.update(extra_env or {})
        streams, close_fds, self._pipe_ends = {}, [], []
        for fd, mode, path in ((1, stdout, self.stdout_path), (2, stderr, self.stderr_path)):
            if mode == "file":
                streams[fd] = open(path, "wb")
            elif mode == "closed":
                streams[fd] = None
                close_fds.append(fd)
            elif mode == "broken-pipe":
                read_end, write_end = os.pipe()
                os.close(read_end)
                streams[fd] = write_end
                self._pipe_ends.append(write_end)
            else:
                raise ValueError(f"unknown stream mode {mode!r}")
        command = [executable, *args]
        if hosts:
            command = _with_host_names(hosts, self.home, command)
        self.started_at = time.monotonic()
        try:
            self.proc = subprocess.Popen(
                command, env=env, cwd=self.home, stdin=subprocess.DEVNULL,
                stdout=streams[1], stderr=streams[2], start_new_session=True,
                preexec_fn=functools.partial(_child_setup, close_fds))
        finally:
            for stream in streams.values():
                if hasattr(stream, "close"):
                    stream.close()
            for fd in self._pipe_ends:
                os.close(fd)

    @property
    def pid(self):
        return self.proc.pid

    def stdout(self):
        return self.stdout_path.read_text(errors="replace") if self.stdout_path.exists() else ""

    def stderr(self):
        return self.stderr_path.read_text(errors="replace") if self.stderr_path.exists() else ""

    def stdout_lines(self):
        return self.stdout().splitlines()

    def wait_for_line(self, line, timeout):
        def written():
            if line in self.stdout_lines():
                return True
            if self.proc.poll() is not None:
                raise AssertionError(f"program exited with status {self.proc.returncode} before "
                                     f"writing {line!r}; stderr: {self.stderr()!r}")
            return False
        wait_until(written, timeout, f"the line {line!r} on stdout")

    def windows(self):
        """X windows of this process (by _NET_WM_PID), and any window titled like the main window that
        names no process."""
        def search(*criteria):
            result = subprocess.run(
                ["xdotool", "search", *criteria],
                env={**os.environ, "DISPLAY": self._session.xvfb.display},
                capture_output=True, text=True, timeout=30)
            return [Window(self._session.xvfb, int(word)) for word in result.stdout.split()]
        found = {w.id: w for w in search("--pid", str(self.pid))}
        for window in search("--name", "^" + re.escape(WINDOW_TITLE) + "$"):
            if window.id not in found and window.pid() is None:
                found[window.id] = window
        return list(found.values())

    def viewable_windows(self):
        return [w for w in self.windows() if w.is_viewable()]

    def wait_for_viewable_window(self, timeout):
        def viewable():
            if self.proc.poll() is not None:
                raise AssertionError(f"program exited with status {self.proc.returncode} before its "
                                     f"window appeared; stderr: {self.stderr()!r}")
            windows = self.viewable_windows()
            return windows[0] if len(windows) == 1 else None
        return wait_until(viewable, timeout, "the program's window to be mapped", interval=0.2)

    def descendants(self):
        """(pid, name) of every process below the program (the engine's processes among them)."""
        return descendants_of(self.pid)

    def web_process_pids(self):
        """The engine's web content processes of this program (the kernel cuts names to 15 bytes)."""
        return [pid for pid, name in self.descendants() if name.startswith("WebKitWebProces")]

    def process_group_alive(self):
        """Whether any process of the program's process group is still running (zombies excepted)."""
        return any(stat.pgrp == self.pid and stat.state != "Z" for stat in proc_stats())

    def wait_for_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"program still running {timeout:g} s later") from None

    def stop(self):
        _stop_process_group(self.proc)


# --- the test case base ----------------------------------------------------------------------------------

class E2ETestCase(unittest.TestCase):
    """Base class: shared display, bus and site per class; failures leave evidence in the output folder.

    A test may set `timeout` (seconds, default 60) as a class attribute or with the @timeout decorator."""

    timeout = 60

    @classmethod
    def setUpClass(cls):
        if not Config.program:
            raise RuntimeError("no program given: pass --program PATH (or set QV_E2E_PROGRAM)")
        Config.output.mkdir(parents=True, exist_ok=True)
        cls.run_dir = Path(tempfile.mkdtemp(prefix=f"qv-e2e-{cls.__name__}-"))
        cls.addClassCleanup(shutil.rmtree, cls.run_dir, ignore_errors=True)
        cls.xvfb = Xvfb(cls.run_dir)
        cls.addClassCleanup(cls.xvfb.stop)
        cls.bus = SessionBus(cls.run_dir)
        cls.addClassCleanup(cls.bus.stop)
        cls.site = SiteServer(cls.run_dir)
        cls.addClassCleanup(cls.site.stop)

    def __init__(self, method_name="runTest"):
        super().__init__(method_name)
        self._programs = []
        method = getattr(self, method_name, None)
        if method is not None:
            limit = getattr(method, "e2e_timeout", self.timeout)
            setattr(self, method_name, self._guarded(method, limit))

    def setUp(self):
        self.site.reset()

    def _guarded(self, method, limit):
        @functools.wraps(method)
        def run():
            def expired(signum, frame):
                # subTest swallows the exception, so keep firing until the test method is left.
                signal.alarm(1)
                raise TestTimeout(f"test exceeded its {limit} s limit")
            previous = signal.signal(signal.SIGALRM, expired)
            signal.alarm(limit)
            try:
                method()
            except BaseException as error:
                signal.alarm(0)
                self._save_evidence(error)
                raise
            finally:
                signal.alarm(0)
                signal.signal(signal.SIGALRM, previous)
        return run

    @contextlib.contextmanager
    def subTest(self, msg=None, **params):
        with super().subTest(msg, **params):
            try:
                yield
            except BaseException as error:
                self._save_evidence(error, msg)
                raise

    def start_program(self, args=(), stdout="file", stderr="file", executable=None, home=None, env=None, hosts=None):
        program = Program(self, executable or Config.program, args, stdout, stderr, home, env, hosts)
        self._programs.append(program)
        self.addCleanup(program.stop)
        return program

    def _save_evidence(self, error, case=None):
        name = self.id().split(".", 1)[-1]
        if case is not None:
            name += "." + re.sub(r"[^\w.-]+", "_", str(case))
        folder = Config.output / name
        folder.mkdir(parents=True, exist_ok=True)
        notes = [f"{type(error).__name__}: {error}"]
        with contextlib.suppress(Exception):
            notes.append(self.xvfb.screenshot(folder / "screen.png"))
        with contextlib.suppress(Exception):
            (folder / "window-tree.txt").write_text(self.xvfb.window_tree())
        with contextlib.suppress(Exception):
            (folder / "site-requests.json").write_text(
                json.dumps(self.site.requests(), ensure_ascii=False, indent=1))
        for index, program in enumerate(self._programs):
            with contextlib.suppress(Exception):
                (folder / f"program{index}.stdout").write_text(program.stdout())
                (folder / f"program{index}.stderr").write_text(program.stderr())
                for window in program.windows():
                    (folder / f"program{index}-window-{window.id:x}.xprop").write_text(window.xprop())
        (folder / "failure.txt").write_text("\n".join(n for n in notes if n) + "\n")
        sys.stderr.write(f"\n[e2e] evidence of the failure saved in {folder}\n")


def hex_colour(text):
    """"#rrggbb" -> (r, g, b)."""
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def timeout(seconds):
    """Per-test time limit, enforced inside the test so that cleanup and evidence still happen."""
    def mark(method):
        method.e2e_timeout = seconds
        return method
    return mark


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--program", default=Config.program)
    parser.add_argument("--output", default=str(Config.output))
    args, rest = parser.parse_known_args()
    Config.program = args.program and str(Path(args.program).resolve())
    Config.output = Path(args.output).resolve()
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
