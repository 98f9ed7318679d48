"""open_external under Wine: the real ShellExecuteExW hands addresses to the handler Wine starts
(winebrowser, then xdg-open), which is a recorder here. Run by CTest:

    /usr/bin/python3 open_external_wine_test.py WINE_RUN PREFIX PROBE_EXE
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

WINE_RUN, PREFIX, PROBE = sys.argv[1:4]
del sys.argv[1:4]

RECORDER = """#!/bin/sh
# Records its arguments exactly: each one followed by a NUL byte, one call per line.
for argument in "$@"; do printf '%s\\0' "$argument" >> "$QV_RECORD"; done
printf '\\n' >> "$QV_RECORD"
"""


class OpenExternalUnderWine(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="qv-open-external-"))
        bin_dir = self.work / "bin"
        bin_dir.mkdir()
        for name in ("xdg-open", "xdg-email"):
            (bin_dir / name).write_text(RECORDER)
            (bin_dir / name).chmod(0o755)
        self.record = self.work / "record"
        self.env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", QV_RECORD=str(self.record))
        self.env.pop("DISPLAY", None)

    def probe(self, *arguments):
        done = subprocess.run([WINE_RUN, "--start-marked", PREFIX, PROBE, *arguments], env=self.env, capture_output=True,
                              timeout=120)
        return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n").strip()

    def recorded_calls(self, expected, timeout=30.0):
        """The recorder's whole calls (each ends its line); the handler starts after ShellExecuteExW has
        returned, so wait for them."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.record.exists():
                lines = self.record.read_bytes().split(b"\n")[:-1]  # the last one may still be written
                calls = [line.split(b"\0")[:-1] for line in lines if line]
                if len(calls) >= expected:
                    return calls
            time.sleep(0.2)
        self.fail(f"the handler was not started within {timeout:g} s")

    def test_https_address_reaches_the_default_handler(self):
        status, output = self.probe("https://127.0.0.1:8080/a/b?q=1#frag")
        self.assertEqual((status, output), (0, "opened"))
        self.assertEqual(self.recorded_calls(1), [[b"https://127.0.0.1:8080/a/b?q=1#frag"]])

    def test_characters_a_command_line_treats_specially_arrive_unchanged(self):
        # The handler registered for https is a program of ours, as a browser is on Windows: it receives
        # what the shell passes for "%1". (Wine's own winebrowser would re-encode '^' before xdg-open.)
        # A double quote appears only percent-encoded, as in any serialised link address.
        address = "https://example.com/a'b/%41^c?x=%221%22&y=%25%20^^&z='&w=100%&v=%%#f^'&"
        record = self.work / "handler-record"
        # Wine's class lookup for URLs reads the machine's classes; the test puts the original back.
        key = r"HKLM\Software\Classes\https\shell\open\command"
        original = self.reg_default(key)
        command = f'"{self.windows_path(PROBE)}" --record "{self.windows_path(record)}" "%1"'
        self.reg("add", key, "/ve", "/d", command, "/f")
        self.addCleanup(self.reg, "add", key, "/ve", "/d", original, "/f")
        status, output = self.probe(address)
        self.assertEqual((status, output), (0, "opened"))
        # The handler writes the address, then the end of the line: wait for the whole line.
        wait = time.monotonic() + 30
        while not (record.exists() and record.read_bytes().endswith(b"\n")) and time.monotonic() < wait:
            time.sleep(0.2)
        self.assertEqual(record.read_bytes().decode().splitlines(), [address])
        self.assertFalse(self.record.exists(), "the registered handler, not winebrowser, was started")

    def windows_path(self, path):
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def reg_default(self, key):
        done = subprocess.run([WINE_RUN, PREFIX, "reg", "query", key, "/ve"], env=self.env, capture_output=True,
                              timeout=60, check=True)
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            if "REG_SZ" in line:
                return line.split("REG_SZ", 1)[1].strip()
        self.fail(f"no default value under {key}")

    def reg(self, *arguments):
        subprocess.run([WINE_RUN, PREFIX, "reg", *arguments], env=self.env, capture_output=True, timeout=60,
                       check=True)

    def test_missing_path_fails_with_the_system_text_and_code(self):
        status, output = self.probe("C:\\qorvelan-missing\\nothing-here.txt")
        self.assertEqual(status, 1)
        # Wine's texts are shorter than Windows' own: check the form. The code is 2 or 3 with a display;
        # without one the shell's own error box fails first and leaves 1400.
        self.assertRegex(output, r"^[^ ].* \(os error (2|3|1400)\)$")
        self.assertFalse(output.startswith(" "), "a message stands before the code")
        # Nothing was handed to a handler: a hand-off made after it reaches the handler alone.
        status, output = self.probe("https://127.0.0.1:8080/after")
        self.assertEqual((status, output), (0, "opened"))
        self.assertEqual(self.recorded_calls(1), [[b"https://127.0.0.1:8080/after"]], "nothing was handed before")


if __name__ == "__main__":
    unittest.main(verbosity=2)
