#!/usr/bin/python3
"""The Win32 window of the real start-up, with the web view stood in for (the smoke executable): title,
client size and minimum at scale 1.0 and 1.5, centring on the primary monitor's work area, show and
focus, the hidden start in auto-start mode, exit status 0 when the window is closed, and the window a
page's popup gets, which never keeps the program running."""

import json
import re
import tempfile
import unittest
from pathlib import Path

import win32_harness as harness
from win32_harness import Config, WINDOW_TITLE, wait_until, windows_path

LINE_IMMEDIATE = "[Qorvelan] Immediate start, showing window"
LINE_AUTOSTART = "[Qorvelan] Auto-start detected, waiting 60s before showing window"


def toward_zero_half(value):
    return int(value / 2)


def line_payloads(lines, tag):
    return [json.loads(line[len(tag) + 1:]) for line in lines if line.startswith(tag + " ")]


def line_payload(lines, tag):
    found = line_payloads(lines, tag)
    if len(found) != 1:
        raise AssertionError(f"expected one '{tag}' line in {lines}")
    return found[0]


APP_ID = "uz.qorvelan.desktop"
E_NOTIMPL = -2147467263
# Wine's trace of its identity stubs: the setter's names the identifier it was given.
IDENTITY_TRACE = re.compile(r'^(?:[0-9a-f]+:)?fixme:shcore:(?:Set|Get)CurrentProcessExplicitAppUserModelID (.*): stub$')
SET_IDENTITY_TRACE = re.compile(r'^(?:[0-9a-f]+:)?fixme:shcore:SetCurrentProcessExplicitAppUserModelID L"([^"]*)": stub$')


class SmokeRun:
    """Starts the smoke executable and keeps its window open until release() is called."""

    def __init__(self, session, *args, env=None):
        self.session = session
        self.signal = Path(tempfile.mkdtemp(prefix="qv-win32-smoke-")) / "close"
        full_env = {"QV_SMOKE_CLOSE_SIGNAL": windows_path(self.signal)}
        full_env.update(env or {})
        self.program = session.run(Config.smoke, *args, env=full_env, name="smoke")

    def probe(self):
        def reported():
            if self.program.poll() is not None:
                raise AssertionError(f"ended early ({self.program.returncode}): {self.program.stderr()}")
            return any(line.startswith("probe ") for line in self.program.stdout_lines())
        wait_until(reported, 120, "the probe's report")
        return line_payloads(self.program.stdout_lines(), "probe")[0]

    def release(self):
        self.signal.write_text("")
        return self.program.wait(60)


class WindowAtScale(unittest.TestCase):
    log_pixels = 96
    screen = (1920, 1080)
    scale = 1.0

    @classmethod
    def setUpClass(cls):
        cls.session = harness.Session(Config.output / cls.__name__, screen=cls.screen, log_pixels=cls.log_pixels)
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def physical(self, logical):
        return round(logical * self.scale)

    def assert_taskbar_identity(self, read_back, stderr_lines):
        """The process has the program's identity before its window is built: read back from the system,
        or, where Wine keeps none (its getter answers E_NOTIMPL), from the trace of the setter's call."""
        if read_back["status"] != E_NOTIMPL:
            self.assertEqual((read_back["status"], read_back["value"]), (0, APP_ID))
            return
        calls = [m.group(1) for m in map(SET_IDENTITY_TRACE.match, stderr_lines) if m]
        self.assertEqual(calls, [APP_ID], "set once, with the identifier")

    def test_immediate_start_shows_a_centred_window_and_closing_it_ends_with_status_0(self):
        # Wine's trace of the identity's setter, for where Wine cannot give it back.
        run = SmokeRun(self.session, env={"WINEDEBUG": "-all,fixme+shcore"})
        probe = run.probe()
        self.session.screenshot(f"window-{self.log_pixels}dpi")
        visible = self.session.find_windows("^" + WINDOW_TITLE.replace("'", ".") + "$")
        on_screen = [(self.session.window_name(w), self.session.window_geometry(w)) for w in visible]
        status = run.release()
        after = line_payloads(run.program.stdout_lines(), "probe")[1:]

        self.assertEqual(status, 0, run.program.stderr())
        self.assertEqual(probe["dpi"], self.log_pixels)
        self.assertEqual(probe["title"], WINDOW_TITLE)
        self.assertTrue(probe["shown"] and probe["visible"], "shown at once in immediate mode")
        self.assertTrue(probe["foreground"], "and brought to the front")
        self.assertEqual((probe["client"]["width"], probe["client"]["height"]),
                         (self.physical(1200), self.physical(800)))
        self.assertEqual(after, [{"smallest_client": {"width": self.physical(800), "height": self.physical(600)}}],
                         "the minimum inner size holds")
        self.assertTrue(probe["thick_frame"] and probe["maximize_box"] and probe["minimize_box"], "standard frame")
        self.assertTrue(probe["has_icon"], "the default window icon is set")

        frame, work, outer = probe["frame"], probe["work_area"], probe["outer"]
        self.assertEqual((outer["width"], outer["height"]),
                         (self.physical(1200) + frame["left"] + frame["right"],
                          self.physical(800) + frame["top"] + frame["bottom"]))
        # Centred on the work area counting the frame's width but only its top part.
        expected_x = work["x"] + toward_zero_half(work["width"] - (self.physical(1200) + frame["left"] + frame["right"]))
        expected_y = work["y"] + toward_zero_half(work["height"] - (self.physical(800) + frame["top"]))
        self.assertEqual((outer["x"], outer["y"]), (expected_x, expected_y), probe)
        self.assertEqual((probe["client"]["x"], probe["client"]["y"]),
                         (outer["x"] + frame["left"], outer["y"] + frame["top"]))
        self.assertEqual(probe["work_area"], {"x": 0, "y": 0, "width": self.screen[0], "height": self.screen[1]},
                         "no taskbar under Wine without a desktop")

        # What the X server shows: one window with the exact title. Without a window manager Wine maps
        # the client area alone; the frame stays Windows' business.
        self.assertEqual(len(on_screen), 1, "one visible window with the title")
        self.assertEqual(on_screen[0][0], WINDOW_TITLE)
        client = probe["client"]
        self.assertEqual(on_screen[0][1], (client["x"], client["y"], client["width"], client["height"]))

        lines = run.program.stdout_lines()
        self.assertIn(LINE_IMMEDIATE, lines)
        web_view = line_payload(lines, "stub-web-view")
        self.assertEqual(web_view["address"], "https://qorvelan.uz/")
        self.assert_taskbar_identity(web_view["taskbar_identity"], run.program.stderr().splitlines())
        self.assertEqual(probe["bundle_type"], "msi", "the marker read from inside the running executable")
        self.assertEqual([l for l in run.program.program_stderr_lines() if not IDENTITY_TRACE.match(l)], [])


    def smoke_round(self, env, key):
        """Runs the smoke executable with `env` until it reports `key`, and lets it end whatever happens:
        (exit status, the reports under `key`, the run)."""
        run = SmokeRun(self.session, env=env)

        def reports():
            return [p[key] for p in line_payloads(run.program.stdout_lines(), "probe") if key in p]
        try:
            run.probe()
            wait_until(lambda: reports() or run.program.poll() is not None, 60, f"the {key} report")
        finally:
            status = run.release()
        return status, reports(), run

    def test_a_pages_fullscreen_element_covers_the_monitor_and_the_window_comes_back_as_it_was(self):
        for state in ("normal", "maximized"):
            with self.subTest(state):
                status, found, run = self.smoke_round({"QV_SMOKE_FULLSCREEN": state}, "fullscreen")
                self.assertEqual(status, 0, run.program.stderr())
                self.assertEqual(len(found), 1, run.program.stdout_lines())
                round_ = found[0]
                self.assertNotIn("error", round_)
                before, covered, after = round_["before"], round_["covered"], round_["after"]
                self.assertEqual(before["maximized"], state == "maximized")
                self.assertEqual(covered["outer"], covered["monitor"], "the whole monitor")
                self.assertEqual((covered["client"]["width"], covered["client"]["height"]),
                                 (covered["monitor"]["width"], covered["monitor"]["height"]), "no frame left")
                self.assertFalse(covered["caption"] or covered["thick_frame"])
                # Back with its frame ...
                for key in ("caption", "thick_frame", "maximize_box"):
                    self.assertEqual(after[key], before[key], f"{key}: {round_}")
                # ... and, from the normal state, exactly where and as large as it was. Wine without a
                # window manager undoes a maximised state (and its normal place) by itself when the X
                # server reports an earlier size late, so the maximised state is left to Windows.
                if state == "normal":
                    for key in ("outer", "client", "maximized", "normal_position"):
                        self.assertEqual(after[key], before[key], f"{key}: {round_}")

    def test_a_window_without_a_browser_says_why_in_its_own_place(self):
        status, found, run = self.smoke_round({"QV_SMOKE_FAILURE": "1"}, "failure")
        self.assertEqual(status, 0, run.program.stderr())
        self.assertEqual(len(found), 1, run.program.stdout_lines())
        self.assertEqual(found[0]["before"], 0, "a window with its browser draws nothing of its own")
        self.assertGreater(found[0]["drawn"], 200, "the reason's text")
        self.assertEqual(found[0]["cleared"], 0, "gone once a browser is back")

    def test_a_window_a_page_opens_is_the_programs_own_over_its_opener_and_never_keeps_it_running(self):
        # The main window is closed with the popup still open: the program ends all the same.
        status, found, run = self.smoke_round({"QV_SMOKE_POPUP": "1"}, "popup")
        self.assertEqual(status, 0, run.program.stderr())
        self.assertEqual(len(found), 1, run.program.stdout_lines())
        popup = found[0]
        self.assertTrue(popup["visible"])
        self.assertEqual(popup["title"], WINDOW_TITLE)
        self.assertEqual((popup["client"]["width"], popup["client"]["height"]),
                         (self.physical(500), self.physical(420)), "the size the page asked for")
        self.assertTrue(popup["thick_frame"] and popup["maximize_box"], "a standard frame")
        self.assertTrue(popup["has_icon"])
        self.assertTrue(popup["owned_by_window"], "kept in front of the window whose page opened it")
        # Over the window whose page opened it, wholly on its monitor's work area.
        opener, outer, work = popup["opener"], popup["outer"], popup["work_area"]
        self.assertLessEqual(abs((outer["x"] + outer["width"] // 2) - (opener["x"] + opener["width"] // 2)), 1)
        self.assertLessEqual(abs((outer["y"] + outer["height"] // 2) - (opener["y"] + opener["height"] // 2)), 1)
        self.assertGreaterEqual(outer["x"], work["x"])
        self.assertGreaterEqual(outer["y"], work["y"])
        self.assertLessEqual(outer["x"] + outer["width"], work["x"] + work["width"])
        self.assertLessEqual(outer["y"] + outer["height"], work["y"] + work["height"])


class WindowAtScale150(WindowAtScale):
    log_pixels = 144
    screen = (2560, 1600)
    scale = 1.5


class AutostartMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = harness.Session(Config.output / cls.__name__)
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def test_window_stays_hidden_and_closes_with_status_0(self):
        run = SmokeRun(self.session, "--autostart")
        probe = run.probe()
        visible = self.session.find_windows("^" + WINDOW_TITLE.replace("'", ".") + "$")
        status = run.release()
        self.assertEqual(status, 0, run.program.stderr())
        self.assertTrue(probe["setup_ended"], "looked at after the setup step")
        self.assertFalse(probe["visible"], "hidden while the delayed show waits")
        self.assertEqual(visible, [], "nothing on screen")
        lines = run.program.stdout_lines()
        self.assertIn(LINE_AUTOSTART, lines)
        self.assertNotIn(LINE_IMMEDIATE, lines)


if __name__ == "__main__":
    harness.main()
