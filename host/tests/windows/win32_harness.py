"""Harness for the Windows program's GUI tests: Wine on a private X server.

Standard library only (Debian's /usr/bin/python3). A Session owns one Xvfb display (no window manager)
and runs Windows programs in a Wine prefix of its own whose server is started with that display: a
server started without one would give the programs no windows. Programs run with stdout and stderr
captured to files; screenshots go to the test's output folder and their paths into the test log.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import Xvfb, wait_until  # noqa: E402  (the Linux tests' private X server and polling)

FATAL_EXIT_STATUS = 101
WINDOW_TITLE = "Yo'l harakati qoidalari bo'yicha testlar"


class Config:
    """Filled by main() from the command line."""

    program = None        # the shipped executable
    smoke = None          # the window smoke executable (stand-in web view)
    fake_runtime = None   # the stand-in runtime DLL
    gui_unit_tests = None  # a GoogleTest executable whose tests need real windows
    prefix = None         # the Wine prefix for GUI tests
    output = Path("win32-output")


def windows_path(path):
    """A Linux path as Wine's Z: drive sees it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Program:
    """A Windows program started under Wine, its output going to files.

    Wine now and then fails to start a process at all: it ends at once with a failure status, having run
    nothing. Every failing run of the programs tested here writes why on standard error, and Wine writes
    its own lines for a crash, so an end with a failure status and no output at all is such a start: the
    program is started once more (once), and the test's log says so, as does the file named by
    QV_WINE_RESTART_LOG when set. A run that wrote anything is never repeated."""

    def __init__(self, start, stdout_path, stderr_path, name):
        self._start = start
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self.name = name
        self.restarted = False
        self.proc = start()

    def _restart_if_never_started(self, status):
        if status in (None, 0) or self.restarted:
            return False
        if self.stdout_path.stat().st_size or self.stderr_path.stat().st_size:
            return False
        note = f"Wine did not start the program (status {status}, no output), starting it once more: {self.name}"
        print(f"win32_harness: {note}", file=sys.stderr)
        if os.environ.get("QV_WINE_RESTART_LOG"):
            with open(os.environ["QV_WINE_RESTART_LOG"], "a", encoding="utf-8") as log:
                log.write(note + "\n")
        self.restarted = True
        self.proc = self._start()
        return True

    def poll(self):
        """The exit status, or None while the program runs."""
        status = self.proc.poll()
        if self._restart_if_never_started(status):
            return None
        return status

    @property
    def returncode(self):
        return self.proc.returncode

    def wait(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                status = self.proc.wait(timeout=max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                self.kill()
                raise AssertionError(f"the program did not end within {timeout} s; stderr: {self.stderr()}")
            if not self._restart_if_never_started(status):
                return status

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()

    def stdout(self):
        return self.stdout_path.read_bytes().decode("utf-8", "replace").replace("\r\n", "\n")

    def stderr(self):
        return self.stderr_path.read_bytes().decode("utf-8", "replace").replace("\r\n", "\n")

    def stdout_lines(self):
        return self.stdout().splitlines()

    def program_stderr_lines(self):
        """Standard error without Wine's own start-up notes."""
        return [l for l in self.stderr().splitlines() if not l.startswith(("wine:", "wine client error", "err:"))]


class Session:
    def __init__(self, output_dir, screen=(1920, 1080), log_pixels=96):
        self.output_dir = Path(output_dir)
        self.output_dir.mkdir(parents=True, exist_ok=True)
        self.screen = screen
        self.log_pixels = log_pixels
        self.work = Path(tempfile.mkdtemp(prefix="qv-win32-"))
        self.xvfb = None
        self.env = None
        self.programs = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.xvfb = Xvfb(self.work, screen=self.screen)
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.xvfb.display,
            "WINEPREFIX": str(Config.prefix),
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        Path(Config.prefix).mkdir(parents=True, exist_ok=True)
        # Whatever server this prefix has belongs to another display (or none): start afresh.
        self._wine(["wineserver", "-k"], check=False)
        self._wine(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(self.log_pixels), "/f"], timeout=180)

    def stop(self):
        for program in self.programs:
            program.kill()
        if self.env is not None:
            self._wine(["wineserver", "-k"], check=False)
        if self.xvfb is not None:
            self.xvfb.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def _wine(self, argv, check=True, timeout=60):
        result = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{argv} failed: {result.stderr.decode(errors='replace')}")
        return result

    def wine_reg(self, *args):
        return self._wine(["wine", "reg", *args], check=False)

    def run(self, exe, *args, env=None, name="program"):
        stdout_path = self.work / f"{name}-{len(self.programs)}.out"
        stderr_path = self.work / f"{name}-{len(self.programs)}.err"
        full_env = dict(self.env)
        full_env.update(env or {})

        def start():
            with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
                return subprocess.Popen(["wine", str(exe), *args], env=full_env, stdout=out, stderr=err,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        program = Program(start, stdout_path, stderr_path, " ".join([Path(exe).name, *args]))
        self.programs.append(program)
        return program

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30).stdout.decode(errors="replace")

    def find_windows(self, name_pattern, only_visible=True):
        args = ["search"] + (["--onlyvisible"] if only_visible else []) + ["--name", name_pattern]
        return [int(w) for w in self.xdotool(*args).split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window)).rstrip("\n")

    def window_geometry(self, window):
        """Position and size of the X window as (x, y, width, height)."""
        text = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def window_image(self, window):
        """The window's pixels as the X server shows them (raw RGB), or None when it cannot be read."""
        result = subprocess.run(["import", "-window", str(window), "rgb:-"], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60)
        return result.stdout if result.returncode == 0 and result.stdout else None

    def wait_until_drawn(self, window, timeout=60):
        """Waits until the window shows content that stays: not one colour, and the same in two readings.
        Windows paint only once their thread has no other message waiting, so a drawn window's thread is
        in its message loop, taking input."""
        previous = [None]

        def drawn():
            image = self.window_image(window)
            settled = image is not None and image == previous[0] and len(set(image[i:i + 3] for i in
                                                                             range(0, len(image), 3))) > 1
            previous[0] = image
            return settled
        wait_until(drawn, timeout, f"window {window} drawn", interval=0.05)

    def press(self, window, *keys):
        """Types the keys into the window once it is drawn, after giving it the pointer and the input focus.
        The X server hands the keys to Wine after the focus change, and Wine takes them in that order."""
        self.wait_until_drawn(window)
        x, y, width, height = self.window_geometry(window)
        self.xdotool("mousemove", str(x + width // 2), str(y + 10))
        self.xdotool("windowfocus", "--sync", str(window))
        for key in keys:
            self.xdotool("key", key)

    def screenshot(self, name):
        path = self.output_dir / f"{name}.png"
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"screenshot: {path}", file=sys.stderr)
        return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--smoke")
    parser.add_argument("--fake-runtime")
    parser.add_argument("--gui-unit-tests")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--output", required=True)
    args, rest = parser.parse_known_args()
    Config.program = args.program
    Config.smoke = args.smoke
    Config.fake_runtime = args.fake_runtime
    Config.gui_unit_tests = args.gui_unit_tests
    Config.prefix = Path(args.prefix).resolve()
    Config.output = Path(args.output).resolve()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
