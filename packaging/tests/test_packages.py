#!/usr/bin/python3
"""Tests of the built packages: the .deb in a throw-away dpkg root, the .msi in a Wine prefix.

test_packages.py --deb FILE --msi FILE --work DIR [unittest arguments]
Standard library plus Debian's tools (dpkg, desktop-file-validate, appstreamcli, msitools, Wine, Xvfb).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "host" / "tests" / "windows"))
import win32_harness as harness  # noqa: E402

TITLE = "Yo'l harakati qoidalari bo'yicha testlar"
APP_ID = "uz.qorvelan.desktop"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"


class Config:
    deb = None
    msi = None
    work = None


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def bundle_marker(path):
    return run([str(ROOT / "packaging" / "read_bundle_marker.py"), str(path)], check=True).stdout.strip()


def png_size(path):
    data = Path(path).read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", data[16:24])


class DebPackage(unittest.TestCase):
    EXPECTED_FILES = {
        "/usr/bin/qorvelan_desktop",
        "/usr/lib/qorvelan-desktop/web-process/libqorvelan_navigation_gate.so",
        f"/usr/share/applications/{APP_ID}.desktop",
        f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
        f"/usr/share/icons/hicolor/32x32/apps/{APP_ID}.png",
        f"/usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
        f"/usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
        "/usr/share/doc/qorvelan-desktop/README",
    }

    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="qv-deb-root-", dir=Config.work))
        admin = self.root / "var/lib/dpkg"
        (admin / "info").mkdir(parents=True)
        (admin / "updates").mkdir()
        (admin / "status").touch()

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def dpkg(self, *args):
        # The throw-away root has no other packages: dependencies are checked on the control data instead.
        result = run(["dpkg", f"--root={self.root}", "--log=/dev/null", "--force-depends", "--force-not-root",
                      "--force-script-chrootless", *args])
        self.assertEqual(result.returncode, 0, result.stderr)

    def installed_files(self):
        return {"/" + str(p.relative_to(self.root)) for p in self.root.rglob("*")
                if p.is_file() and not p.relative_to(self.root).parts[:3] == ("var", "lib", "dpkg")}

    def test_control_data(self):
        fields = dict(line.split(": ", 1) for line in
                      run(["dpkg-deb", "--field", Config.deb], check=True).stdout.splitlines() if ": " in line)
        self.assertEqual(fields["Package"], "qorvelan-desktop")
        self.assertEqual(fields["Version"], "1.0.1")
        self.assertEqual(fields["Architecture"], run(["dpkg", "--print-architecture"]).stdout.strip())
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libglib2.0-0"):
            self.assertIn(library, depends)
        # The decoders for what sites serve: H.264/AAC/MP3 (libav), VP8/VP9/Opus in WebM (good).
        for codecs in ("gstreamer1.0-libav", "gstreamer1.0-plugins-good"):
            self.assertIn(codecs, depends)
        recommends = [d.strip().split(" ")[0] for d in fields["Recommends"].split(",")]
        self.assertIn("gstreamer1.0-plugins-bad", recommends)
        # Every dependency is satisfied on this machine, where the program was built and runs.
        for name in depends + recommends:
            status = run(["dpkg-query", "-W", "-f=${Status}", name]).stdout
            self.assertEqual(status, "install ok installed", name)

    def test_install_validate_start_and_remove(self):
        self.dpkg("-i", Config.deb)
        self.assertEqual(self.installed_files(), self.EXPECTED_FILES)
        program = self.root / "usr/bin/qorvelan_desktop"
        self.assertTrue(os.access(program, os.X_OK))
        self.assertEqual(bundle_marker(program), "DEB")

        entry = self.root / f"usr/share/applications/{APP_ID}.desktop"
        result = run(["desktop-file-validate", str(entry)])
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stdout)
        keys = dict(l.split("=", 1) for l in entry.read_text().splitlines() if "=" in l)
        self.assertEqual(keys["Name"], "Qorvelan 2025")
        self.assertEqual(keys["Comment"], TITLE)
        self.assertEqual(keys["Icon"], APP_ID)
        self.assertEqual(keys["Categories"], "Education;")
        self.assertEqual(keys["Exec"].split()[0], program.name)

        result = run(["appstreamcli", "validate", "--no-net", "--pedantic",
                      str(self.root / f"usr/share/metainfo/{APP_ID}.metainfo.xml")])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        for size in (32, 128, 256):
            icon = self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
            self.assertEqual(png_size(icon), (size, size))

        self.assert_program_shows_its_window(program)

        self.dpkg("-r", "qorvelan-desktop")
        self.assertEqual(self.installed_files(), set())
        leftovers = [p for p in self.root.rglob("*") if p.relative_to(self.root).parts[:3] != ("var", "lib", "dpkg")
                     and p.relative_to(self.root).parts not in {("var",), ("var", "lib")}]
        self.assertEqual(leftovers, [])

    def assert_program_shows_its_window(self, program):
        home = Path(tempfile.mkdtemp(prefix="qv-deb-home-", dir=Config.work))
        xvfb = harness.Xvfb(home, screen=(1280, 1024))
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"), NO_AT_BRIDGE="1",
                   DISPLAY=xvfb.display)
        proc = None
        errors = ""
        try:
            proc = subprocess.Popen([str(program)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

            def window():
                if proc.poll() is not None:
                    raise AssertionError(f"the program ended ({proc.returncode}): {proc.stderr.read()}")
                found = run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], env=env).stdout.split()
                return found[0] if found else None
            shown = harness.wait_until(window, 60, "the program's window")
            self.assertEqual(run(["xdotool", "getwindowname", shown], env=env).stdout.rstrip("\n"), TITLE)
        finally:
            if proc is not None:
                proc.kill()
                proc.wait()
                errors = proc.stderr.read().decode(errors="replace")
                proc.stderr.close()
            xvfb.stop()
            shutil.rmtree(home, ignore_errors=True)
        # The installed program found its page processes' module in the installed layout.
        self.assertNotIn("navigation gate", errors)


class MsiPackage(unittest.TestCase):
    def table(self, name):
        text = run(["msiinfo", "export", Config.msi, name], check=True).stdout
        return [line.split("\t") for line in text.splitlines()[3:]]

    def test_tables(self):
        tables = run(["msiinfo", "tables", Config.msi], check=True).stdout.split()
        for name in ("File", "Component", "Directory", "Shortcut", "Icon", "Registry", "RemoveFile", "Upgrade"):
            self.assertIn(name, tables)
        self.assertEqual([row[2] for row in self.table("File")], ["qorvelan_desktop.exe"])
        directories = {row[0]: (row[1], row[2]) for row in self.table("Directory")}
        self.assertEqual(directories["INSTALLDIR"], ("UserProgramsFolder", "Qorvelan"))
        self.assertEqual(directories["UserProgramsFolder"], ("LocalAppDataFolder", "Programs"))
        shortcut, = self.table("Shortcut")
        self.assertEqual(shortcut[1:3], ["ProgramMenuFolder", "Qorvelan 2025"])
        self.assertEqual(shortcut[4], "[INSTALLDIR]qorvelan_desktop.exe")
        self.assertEqual(shortcut[6], TITLE)
        self.assertEqual(shortcut[8], "qorvelan.ico")
        # The shortcut carries the identity the running program gives its process. The table takes the
        # property by its canonical name only; another form of the key is at most a logged warning, and
        # the taskbar would show the program apart from its shortcut.
        self.assertIn("MsiShortcutProperty", tables)
        identity, = self.table("MsiShortcutProperty")
        self.assertEqual(identity[1:], [shortcut[0], "System.AppUserModel.ID", APP_ID])
        properties = dict(row[:2] for row in self.table("Property"))
        self.assertEqual(properties["ProductName"], "Qorvelan 2025")
        self.assertEqual(properties["ProductVersion"], "1.0.1")
        self.assertNotIn("ALLUSERS", properties, "a per-user install")
        # Word count bit 3: elevated privileges are not required.
        suminfo = run(["msiinfo", "suminfo", Config.msi], check=True).stdout
        word_count = int(next(l for l in suminfo.splitlines() if l.startswith("Source:")).split()[1])
        self.assertTrue(word_count & 8, suminfo)

    def test_packaged_program_carries_the_msi_marker(self):
        out = Path(tempfile.mkdtemp(prefix="qv-msi-x-", dir=Config.work))
        try:
            run(["msiextract", "-C", str(out), Config.msi], check=True)
            exe, = out.rglob("qorvelan_desktop.exe")
            self.assertEqual(bundle_marker(exe), "MSI")
        finally:
            shutil.rmtree(out, ignore_errors=True)

    def test_install_run_and_remove_under_wine(self):
        harness.Config.prefix = Path(Config.work, "wineprefix")
        shutil.rmtree(harness.Config.prefix, ignore_errors=True)
        session = harness.Session(Path(Config.work, "wine-output"))
        session.start()
        try:
            users = Path(harness.Config.prefix, "drive_c", "users")
            msi = harness.windows_path(Path(Config.msi).resolve())
            result = session._wine(["wine", "msiexec", "/i", msi, "/qn"], check=False, timeout=180)
            self.assertEqual(result.returncode, 0, result.stderr)
            exe, = users.glob("*/AppData/Local/Programs/Qorvelan/qorvelan_desktop.exe")
            self.assertEqual(list(users.glob("*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/*.lnk")),
                             [exe.parents[3] / "Roaming/Microsoft/Windows/Start Menu/Programs/Qorvelan 2025.lnk"])
            self.assertEqual(self.uninstall_entries(session), ["Qorvelan 2025"])

            # No web view runtime in Wine: the installed program shows the runtime-missing dialog, then ends with 101.
            program = session.run(exe, name="installed")
            dialog = harness.wait_until(lambda: session.find_windows("^Error$"), 90, "the runtime-missing dialog")[0]
            session.press(dialog, "Return")
            self.assertEqual(program.wait(60), harness.FATAL_EXIT_STATUS, program.stderr())

            result = session._wine(["wine", "msiexec", "/x", msi, "/qn"], check=False, timeout=180)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(list(users.glob("*/AppData/Local/Programs/Qorvelan")), [])
            self.assertEqual(list(users.glob("*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/*.lnk")), [])
            self.assertEqual(self.uninstall_entries(session), [])
            self.assertNotEqual(session.wine_reg("query", r"HKCU\Software\qorvelan").returncode, 0)
        finally:
            session.stop()

    @staticmethod
    def uninstall_entries(session):
        # Windows keeps a per-user product's entry under HKCU; Wine 8 writes it under HKLM. Either counts.
        names = []
        for hive in ("HKCU", "HKLM"):
            text = session.wine_reg("query", f"{hive}\\{UNINSTALL_KEY}", "/s").stdout.decode(errors="replace")
            names += [line.split("REG_SZ", 1)[1].strip() for line in text.splitlines()
                      if line.strip().startswith("DisplayName") and "Qorvelan" in line]
        return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    Config.deb, Config.msi = str(Path(args.deb).resolve()), str(Path(args.msi).resolve())
    Config.work = Path(args.work).resolve()
    Config.work.mkdir(parents=True, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
