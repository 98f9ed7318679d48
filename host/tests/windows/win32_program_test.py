#!/usr/bin/python3
"""The shipped executable under Wine: without a web view runtime it shows the runtime-missing dialog and
ends with status 101; with a stand-in runtime (a loader beside the executable, or a runtime registered
for the user) it hands over the environment options and fails cleanly when the runtime does, and a
runtime that vanished before creation leads to the same dialog."""

import json
import os
import re
import shutil
import stat
import tempfile
import unittest
from pathlib import Path

import win32_harness as harness
from win32_harness import Config, FATAL_EXIT_STATUS, WINDOW_TITLE, wait_until, windows_path

DOWNLOAD_PAGE = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
BROWSER_ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                     "--autoplay-policy=no-user-gesture-required")
RUNTIME_KEY = r"HKCU\SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
LINE_IMMEDIATE = "[Qorvelan] Immediate start, showing window"


class WineTestCase(unittest.TestCase):
    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = harness.Session(Config.output / cls.__name__)
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="qv-win32-case-"))

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def wait_for_dialog(self, program):
        def dialog():
            if program.poll() is not None:
                raise AssertionError(f"the program ended ({program.returncode}) without a dialog: "
                                     f"{program.stderr()}")
            return self.session.find_windows("^Error$")
        return wait_until(dialog, 90, "the runtime-missing dialog")[0]

    def close_dialog(self, dialog):
        # On Windows, Escape cancels the dialog too (it allows cancellation); Wine 8's task dialog only
        # ends on one of its buttons, so the test presses the focused OK button.
        self.session.press(dialog, "Return")

    def data_folder(self):
        found = list(Path(Config.prefix, "drive_c", "users").glob("*/AppData/Local/uz.qorvelan.desktop"))
        return found[0] if found else None

    def assert_ends_with_failure_line(self, program, reason_pattern):
        status = program.wait(60)
        lines = program.program_stderr_lines()
        self.assertEqual(status, FATAL_EXIT_STATUS, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], "^failed to build window: " + reason_pattern + "$")
        self.assertNotIn(LINE_IMMEDIATE, program.stdout_lines(), "no window was to be shown")


class RuntimeMissing(WineTestCase):
    def test_dialog_then_failure_line_and_status_101(self):
        program = self.session.run(Config.program, name="missing")
        dialog = self.wait_for_dialog(program)
        self.session.wait_until_drawn(dialog)
        self.session.screenshot("runtime-missing-dialog")
        self.assertEqual(self.session.window_name(dialog), "Error")
        self.assertEqual(self.session.find_windows("^" + re.escape(WINDOW_TITLE) + "$"), [],
                         "the main window stays hidden")
        self.assertIsNotNone(self.data_folder(), "the data folder is made before the runtime is looked for")

        self.close_dialog(dialog)
        self.assert_ends_with_failure_line(program, "the WebView2 Runtime was not found")
        self.assertEqual(self.session.find_windows("^Error$"), [], "the dialog is shown once")

    def test_link_opens_the_download_page_with_the_default_browser(self):
        record = self.scratch / "opened.txt"
        fake_bin = self.scratch / "bin"
        fake_bin.mkdir()
        opener = fake_bin / "xdg-open"
        opener.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
        opener.chmod(opener.stat().st_mode | stat.S_IXUSR)
        env = {"PATH": f"{fake_bin}:{os.environ['PATH']}"}

        program = self.session.run(Config.program, env=env, name="link")
        dialog = self.wait_for_dialog(program)
        # Focus goes from the OK button to the link; Return follows it.
        self.session.press(dialog, "Tab", "Return")
        opened = wait_until(lambda: record.exists() and record.read_text(), 60, "the browser hand-off")
        self.assertEqual(opened.splitlines(), [DOWNLOAD_PAGE])
        self.assertIsNone(program.poll(), "following the link leaves the dialog open")

        self.session.press(dialog, "Tab", "Return")  # back to OK
        self.assert_ends_with_failure_line(program, "the WebView2 Runtime was not found")


class StandInRuntime(WineTestCase):
    """The stand-in records what it was given and then fails the creation through its completion handler."""

    def run_with_record(self, exe, env=None, name="program"):
        record = self.scratch / "runtime-record.json"
        full_env = {"QV_FAKE_RUNTIME_RECORD": windows_path(record)}
        full_env.update(env or {})
        return self.session.run(exe, env=full_env, name=name), record

    def assert_environment_options(self, options):
        self.assertTrue(options["options_interface"])
        self.assertEqual(options["additional_browser_arguments"], BROWSER_ARGUMENTS)
        self.assertEqual(options["target_compatible_browser_version"], "137.0.3296.44")
        self.assertRegex(options["language"], r"^[a-z]{2,3}(-[A-Za-z0-9]+)*$")
        self.assertIs(options["allow_single_sign_on"], False)
        self.assertIs(options["browser_extensions"], False)

    def assert_data_folder(self, path):
        self.assertRegex(path, r"^C:\\users\\[^\\]+\\AppData\\Local\\uz\.qorvelan\.desktop$")

    def program_copy_with_loader(self, name="app"):
        folder = self.scratch / name
        folder.mkdir()
        exe = folder / "qorvelan_desktop.exe"
        shutil.copy(Config.program, exe)
        shutil.copy(Config.fake_runtime, folder / "WebView2Loader.dll")
        return exe

    def test_a_loader_beside_the_executable_is_used_with_the_environment_options(self):
        program, record = self.run_with_record(self.program_copy_with_loader(), name="loader")
        self.assert_ends_with_failure_line(program, r"cannot create the web view environment: .*\(os error 5\)")
        self.assertEqual(self.session.find_windows("^Error$"), [], "no runtime-missing dialog")
        given = json.loads(record.read_text())
        self.assertEqual(given["entry"], "CreateCoreWebView2EnvironmentWithOptions")
        self.assertIsNone(given["browser_folder"], "the installed runtime, not a browser folder")
        self.assert_data_folder(given["user_data_folder"])
        self.assert_environment_options(given["options"])

    def test_a_loader_that_finds_no_runtime_leads_to_the_dialog(self):
        program, record = self.run_with_record(self.program_copy_with_loader(), env={"QV_FAKE_RUNTIME_MODE": "absent"},
                                               name="loader-absent")
        dialog = self.wait_for_dialog(program)
        self.close_dialog(dialog)
        self.assert_ends_with_failure_line(program, "the WebView2 Runtime was not found")
        self.assertFalse(record.exists(), "no environment was asked for")

    def test_a_runtime_that_vanished_before_creation_leads_to_the_dialog(self):
        for name, code in (("file not found", "0x80070002"), ("product uninstalled", "0x8007064E")):
            with self.subTest(name):
                (self.scratch / "runtime-record.json").unlink(missing_ok=True)
                program, record = self.run_with_record(
                    self.program_copy_with_loader(name.replace(" ", "-")),
                    env={"QV_FAKE_RUNTIME_CREATION_FAILURE": code}, name="vanished-" + name.replace(" ", "-"))
                dialog = self.wait_for_dialog(program)
                self.close_dialog(dialog)
                self.assert_ends_with_failure_line(program, "the WebView2 Runtime was not found")
                self.assertTrue(record.exists(), "an environment was asked for first")

    def test_a_runtime_registered_for_the_user_is_used_through_its_client_dll(self):
        folder = self.scratch / "EdgeWebView" / "137.0.3296.44"
        client = folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"
        client.parent.mkdir(parents=True)
        shutil.copy(Config.fake_runtime, client)
        added = self.session.wine_reg("add", RUNTIME_KEY, "/v", "EBWebView", "/t", "REG_SZ", "/d",
                                      windows_path(folder), "/reg:32", "/f")
        self.assertEqual(added.returncode, 0, added.stderr)
        try:
            program, record = self.run_with_record(Config.program, name="registered")
            self.assert_ends_with_failure_line(program, r"cannot create the web view environment: .*\(os error 5\)")
        finally:
            self.session.wine_reg("delete", RUNTIME_KEY, "/reg:32", "/f")
        given = json.loads(record.read_text())
        self.assertEqual(given["entry"], "CreateWebViewEnvironmentWithOptionsInternal")
        self.assertEqual(given["runtime_kind"], 0, "the installed runtime")
        self.assert_data_folder(given["user_data_folder"])
        self.assert_environment_options(given["options"])


if __name__ == "__main__":
    harness.main()
