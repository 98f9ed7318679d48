#!/usr/bin/python3
"""Tests of the built packages: the .deb in a throw-away dpkg root, the .msi in a Wine prefix; each
installed, started and removed, then upgraded, downgraded and removed as a learner meets them.

test_packages.py --deb FILE --msi FILE --upgrade-debs OLD NEW --upgrade-msi NEW --fake-runtime DLL
                 --work DIR [unittest arguments]
--deb and --msi are the shipped packages. The upgrade tests install the test build (the loopback test
site as its service) packaged as OLD and as the later version NEW, and the shipped .msi followed by NEW;
the stand-in web view runtime (DLL) lets the installed Windows program show which profile it opens.
Standard library plus Debian's tools (dpkg, desktop-file-validate, appstreamcli, msitools, Wine, Xvfb,
GLib's gio and systemd's autostart generator).
"""

import argparse
import io
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "host" / "tests" / "windows"))
import win32_harness as harness  # noqa: E402
import harness as e2e  # noqa: E402  (the Linux tests' harness, put on the path by win32_harness)

TITLE = "Yo'l harakati qoidalari bo'yicha testlar"
APP_ID = "uz.qorvelan.desktop"
ENTRY_NAME = "Qorvelan 2025"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
APPROVAL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
FAILURE_DIALOG_TITLE = "Xatolik"
LINE_AUTOSTART = "[Qorvelan] Auto-start detected, waiting 60s before showing window"


class Config:
    deb = None
    msi = None
    old_deb = None      # the test build as a .deb of the shipped version
    new_deb = None      # the same, a later version
    new_msi = None      # the Windows program as a .msi of the later version
    fake_runtime = None
    work = None


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def bundle_marker(path):
    return run([str(ROOT / "packaging" / "read_bundle_marker.py"), str(path)], check=True).stdout.strip()


def png_size(path):
    data = Path(path).read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", data[16:24])


def package_version(path):
    return run(["dpkg-deb", "--field", str(path), "Version"], check=True).stdout.strip()


def control_members(path):
    tar = subprocess.run(["dpkg-deb", "--ctrl-tarfile", str(path)], stdout=subprocess.PIPE, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as members:
        return sorted(Path(m.name).name for m in members.getmembers() if m.isfile())


class DpkgRoot:
    """A throw-away dpkg root. It holds no other packages: dependencies are checked on the control data
    instead."""

    def __init__(self):
        self.path = Path(tempfile.mkdtemp(prefix="qv-deb-root-", dir=Config.work))
        self.admin = self.path / "var/lib/dpkg"
        (self.admin / "info").mkdir(parents=True)
        (self.admin / "updates").mkdir()
        (self.admin / "status").touch()

    def remove_root(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def dpkg(self, *args):
        result = run(["dpkg", f"--root={self.path}", "--log=/dev/null", "--force-depends", "--force-not-root",
                      "--force-script-chrootless", *args])
        if result.returncode != 0:
            raise AssertionError(f"dpkg {' '.join(args)} failed: {result.stderr}")
        return result

    def installed_version(self):
        result = run(["dpkg-query", f"--admindir={self.admin}", "-W", "-f=${Status} ${Version}", "qorvelan-desktop"])
        return result.stdout.removeprefix("install ok installed ") if result.stdout.startswith("install ok ") else None

    def installed_files(self):
        return {"/" + str(p.relative_to(self.path)) for p in self.path.rglob("*")
                if p.is_file() and not p.relative_to(self.path).parts[:3] == ("var", "lib", "dpkg")}

    @property
    def program(self):
        return self.path / "usr/bin/qorvelan_desktop"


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
        self.dpkg_root = DpkgRoot()
        self.addCleanup(self.dpkg_root.remove_root)
        self.root = self.dpkg_root.path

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
        # No maintainer scripts: installing, upgrading, downgrading and removing are dpkg's own file
        # handling, which never reaches a user's home folder.
        self.assertEqual(control_members(Config.deb), ["control", "md5sums"])

    def test_install_validate_start_and_remove(self):
        self.dpkg_root.dpkg("-i", Config.deb)
        self.assertEqual(self.dpkg_root.installed_files(), self.EXPECTED_FILES)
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

        self.dpkg_root.dpkg("-r", "qorvelan-desktop")
        self.assertEqual(self.dpkg_root.installed_files(), set())
        leftovers = [p for p in self.root.rglob("*") if p.relative_to(self.root).parts[:3] != ("var", "lib", "dpkg")
                     and p.relative_to(self.root).parts not in {("var",), ("var", "lib")}]
        self.assertEqual(leftovers, [])

    def assert_program_shows_its_window(self, program):
        # The system's temporary folder keeps the engine's socket paths short (see DebUpgrade).
        home = Path(tempfile.mkdtemp(prefix="qv-deb-home-"))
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


# A learner of the test site, and the value a page keeps in local storage and in an IndexedDB database;
# the pages that write and read them are served by the site at /fayl/<name>.
LEARNER = "Yangilovchi"
STORED_KEY = "qorvelan-paket-sinovi"
STORED_VALUE = "saqlangan qiymat"
PAGE_STORAGE = """
const report = (what) => navigator.sendBeacon('/__e2e/paket?' + location.pathname,
                                              new Blob([JSON.stringify(what)], {type: 'text/plain'}));
// The value in the database: written, or read (null when there is none).
const database = (write) => new Promise((resolve, reject) => {
  const opening = indexedDB.open('paket-sinovi', 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore('qiymatlar');
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const db = opening.result;
    const transaction = db.transaction('qiymatlar', write ? 'readwrite' : 'readonly');
    const request = write ? transaction.objectStore('qiymatlar').put(VALUE, KEY)
                          : transaction.objectStore('qiymatlar').get(KEY);
    transaction.oncomplete = () => { db.close(); resolve(write ? VALUE : request.result ?? null); };
    transaction.onerror = () => reject(transaction.error);
  };
});
"""
SIGN_IN_PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Kirish</title><script>
// Signs in (the site sets its session cookie), keeps a value in local storage and in a database and
// reports them, then opens the local test page, which switches the log-in start on.
STORAGE
(async () => {
  try {
    await fetch('/kirish', {method: 'POST', body: new URLSearchParams({ism: LEARNER})});
    localStorage.setItem(KEY, VALUE);
    report({stored: localStorage.getItem(KEY), database: await database(true)});
    location.href = 'qorvelan://localhost/__sinov/';
  } catch (error) {
    report({failed: String(error)});
  }
})();
</script></head><body><h1>Kirish</h1></body></html>
"""
READ_BACK_PAGE = """<!doctype html>
<html lang="uz"><head><meta charset="utf-8"><title>Tekshiruv</title><script>
STORAGE
database(false).then((found) => report({stored: localStorage.getItem(KEY), database: found}),
                     (error) => report({failed: String(error)}));
</script></head><body><h1>Tekshiruv</h1></body></html>
"""
SIGN_IN_PAGE, READ_BACK_PAGE = (
    page.replace("STORAGE", PAGE_STORAGE.strip()).replace("LEARNER", json.dumps(LEARNER))
    .replace("KEY", json.dumps(STORED_KEY)).replace("VALUE", json.dumps(STORED_VALUE))
    for page in (SIGN_IN_PAGE, READ_BACK_PAGE))
STORED = {"stored": STORED_VALUE, "database": STORED_VALUE}

AUTOSTART_GENERATOR = Path("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator")
AUTOSTART_UNIT = f"app-{APP_ID}@autostart.service"


class DebUpgrade(unittest.TestCase):
    """The test build's .deb, as a learner keeps it: signed in and starting at log-in with one version, then
    the next one installed over it, an older one over that, and the package removed and installed again.
    The log-in start is judged by what systemd's autostart generator (how systemd sessions start autostart
    entries) makes of the learner's entry, and started the way GLib's launcher reads that entry."""

    @classmethod
    def setUpClass(cls):
        # In the system's temporary folder, not the build folder: the engine's sockets live in the homes made
        # here, and a socket's path must stay within 107 bytes wherever the clone is.
        cls.run_dir = Path(tempfile.mkdtemp(prefix="qv-deb-upgrade-"))
        cls.addClassCleanup(shutil.rmtree, cls.run_dir, ignore_errors=True)
        cls.xvfb = e2e.Xvfb(cls.run_dir)
        cls.addClassCleanup(cls.xvfb.stop)
        cls.bus = e2e.SessionBus(cls.run_dir)
        cls.addClassCleanup(cls.bus.stop)
        cls.site = e2e.SiteServer(cls.run_dir)
        cls.addClassCleanup(cls.site.stop)
        cls.old_version, cls.new_version = package_version(Config.old_deb), package_version(Config.new_deb)

    def setUp(self):
        self.site.reset()
        self.dpkg_root = DpkgRoot()
        self.addCleanup(self.dpkg_root.remove_root)
        self.home = Path(tempfile.mkdtemp(prefix="home-", dir=self.run_dir))
        self.entry = self.home / "config" / "autostart" / f"{APP_ID}.desktop"
        self.programs = []

    def start(self, executable, *args):
        # A program of the e2e harness: this test's display, session bus and home folder.
        program = e2e.Program(self, str(executable), args, home=self.home)
        self.addCleanup(program.stop)
        self.programs.append(program)
        return program

    def wait_until(self, predicate, timeout, what):
        """As the harness's, with what the programs wrote and the site saw when the wait fails."""
        try:
            return e2e.wait_until(predicate, timeout, what, interval=0.25)
        except e2e.WaitTimeout as timeout_error:
            seen = [f"{r['method']} {r['path']}" for r in self.site.requests()]
            outputs = [f"{p.executable}: {p.stdout()[-2000:]}{p.stderr()[-2000:]}" for p in self.programs]
            raise AssertionError("\n".join([str(timeout_error), "site saw: " + ", ".join(seen), *outputs])) from None

    def open_next(self, name, page):
        """The program's next request for the home page gets `page`, under a name of this test's own: the
        site's port is the machine's, and a test program elsewhere may call on it too."""
        self.site.reset()
        self.page = self.site.put_file(f"{self.id().rsplit('.', 1)[-1]}-{name}", page.encode(),
                                       "text/html; charset=utf-8")
        self.site.open_next(self.page)

    def site_reports(self):
        """What the page served by open_next reported: (report, cookies sent with it)."""
        return [(json.loads(r["body"]), r["cookies"]) for r in self.site.requests()
                if r["path"] == "/__e2e/paket?" + self.page]

    def sign_in_and_switch_on_the_log_in_start(self):
        """The installed program's first run: signs in, keeps a value in local storage and in a database, and
        the local test page switches the log-in start on. Ends with the window closed."""
        self.open_next("kirish.html", SIGN_IN_PAGE)
        program = self.start(self.dpkg_root.program)
        window = program.wait_for_viewable_window(30)
        reports = self.wait_until(self.site_reports, 30, "the sign-in page's report")
        self.assertEqual(reports[0][0], STORED)
        self.wait_until(self.entry.is_file, 40, "the log-in entry written by the local test page")
        window.close()
        self.assertEqual(program.wait_for_exit(30), 0, program.stderr())

        # The entry names the installed program, the path the system reports for it.
        keys = dict(line.split("=", 1) for line in self.entry.read_text().splitlines() if "=" in line)
        program_path = os.path.realpath(self.dpkg_root.program)
        self.assertEqual(keys["TryExec"], program_path)
        self.assertEqual(shlex.split(keys["Exec"]), [program_path, "--autostart"])

    def log_in_units(self):
        """What a systemd session starts at log-in from the learner's autostart folder (the machine's own
        entries left out): {unit name: ExecStart}, and what the generator said about the rest."""
        out = Path(tempfile.mkdtemp(prefix="units-", dir=self.run_dir))
        no_system_entries = out / "xdg"
        no_system_entries.mkdir()
        env = {"PATH": os.environ["PATH"], "HOME": str(self.home), "XDG_CONFIG_HOME": str(self.home / "config"),
               "XDG_CONFIG_DIRS": str(no_system_entries), "SYSTEMD_LOG_TARGET": "console"}
        result = run([str(AUTOSTART_GENERATOR), str(out), str(out), str(out)], env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        units = {unit.name: [line.split("=", 1)[1] for line in unit.read_text().splitlines()
                             if line.startswith("ExecStart=")]
                 for unit in out.glob("*.service")}
        return units, (result.stdout + result.stderr).strip()

    def log_in_start(self):
        """The learner's log-in entry started by GLib's launcher; the program's output goes to the
        launcher's, whose process group it shares."""
        launch = self.start("/usr/bin/gio", "launch", self.entry)
        self.wait_until(lambda: LINE_AUTOSTART in launch.stdout_lines(), 30, "the log-in start of the program")
        return launch

    def test_an_upgrade_keeps_the_sign_in_and_the_log_in_start_and_a_downgrade_is_dpkgs_to_warn_about(self):
        self.assertEqual(control_members(Config.old_deb), ["control", "md5sums"])
        self.assertEqual(control_members(Config.new_deb), ["control", "md5sums"])
        self.dpkg_root.dpkg("-i", Config.old_deb)
        self.sign_in_and_switch_on_the_log_in_start()

        self.dpkg_root.dpkg("-i", Config.new_deb)
        self.assertEqual(self.dpkg_root.installed_version(), self.new_version)
        self.assertEqual(self.dpkg_root.installed_files(), DebPackage.EXPECTED_FILES, "one menu entry, one icon set")
        units, _ = self.log_in_units()
        self.assertEqual(units, {AUTOSTART_UNIT: [f":{os.path.realpath(self.dpkg_root.program)} --autostart"]})

        self.open_next("tekshiruv.html", READ_BACK_PAGE)
        self.log_in_start()
        reports = self.wait_until(self.site_reports, 30, "the read-back page's report")
        self.assertEqual(reports[0], (STORED, {"sessiya": LEARNER}),
                         "local storage, the database and the sign-in cookie, as the earlier version left them")
        homes = [r for r in self.site.requests() if r["path"] == "/"]
        self.assertEqual(homes[0]["cookies"], {"sessiya": LEARNER}, "signed in from the first request")

        downgrade = self.dpkg_root.dpkg("-i", Config.old_deb)
        self.assertIn(f"downgrading qorvelan-desktop from {self.new_version} to {self.old_version}",
                      downgrade.stderr)
        self.assertEqual(self.dpkg_root.installed_version(), self.old_version)

    def test_removal_leaves_an_entry_the_session_skips_quietly_until_a_reinstall(self):
        self.dpkg_root.dpkg("-i", Config.old_deb)
        self.sign_in_and_switch_on_the_log_in_start()

        self.dpkg_root.dpkg("-r", "qorvelan-desktop")
        self.assertEqual(self.dpkg_root.installed_files(), set())
        self.assertTrue(self.entry.is_file(), "the learner's entry stays: dpkg never touches a home folder")
        units, said = self.log_in_units()
        self.assertEqual((units, said), ({}, ""), "nothing started and nothing complained about at log-in")

        self.dpkg_root.dpkg("-i", Config.old_deb)
        units, _ = self.log_in_units()
        self.assertEqual(list(units), [AUTOSTART_UNIT])
        self.log_in_start()


# The stand-in for the web view runtime, registered as a runtime installed for the user.
STAND_IN_RUNTIME_KEY = r"HKCU\SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
# The bytes of a log-in entry's switch that say "on", as hex.
SWITCHED_ON = "02" + "00" * 11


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
        self.assertEqual(self.table("LaunchCondition"),
                         [["NOT WIX_DOWNGRADE_DETECTED", "A newer version of Qorvelan 2025 is already installed."]])
        properties = dict(row[:2] for row in self.table("Property"))
        self.assertEqual(properties["ProductName"], "Qorvelan 2025")
        self.assertEqual(properties["ProductVersion"], "1.0.1")
        self.assertNotIn("ALLUSERS", properties, "a per-user install")
        # Word count bit 3: elevated privileges are not required.
        suminfo = run(["msiinfo", "suminfo", Config.msi], check=True).stdout
        word_count = int(next(l for l in suminfo.splitlines() if l.startswith("Source:")).split()[1])
        self.assertTrue(word_count & 8, suminfo)

    def test_log_in_entry_steps(self):
        # The uninstall step must skip the removal an upgrade makes: Windows sets UPGRADINGPRODUCTCODE for
        # it, Wine 8 does not, so only this table shows the condition the learner's upgrade depends on.
        sequence = {row[0]: (row[1], int(row[2])) for row in self.table("InstallExecuteSequence")}
        on_removal = 'REMOVE~="ALL" AND NOT UPGRADINGPRODUCTCODE'
        self.assertEqual(sequence["RemoveAutostartEntryData"][0], on_removal)
        self.assertEqual(sequence["RemoveAutostartEntry"][0], on_removal)
        self.assertEqual(sequence["RememberAutostartEntry"][0], "WIX_UPGRADE_DETECTED")
        self.assertEqual(sequence["RestoreAutostartEntry"][0], "QvAutostartEntry")
        order = sorted(sequence, key=lambda action: sequence[action][1])
        for earlier, later in [("InstallValidate", "RememberAutostartEntry"),
                               ("RememberAutostartEntry", "RemoveExistingProducts"),
                               ("InstallInitialize", "RemoveAutostartEntryData"),
                               ("RemoveAutostartEntryData", "RemoveAutostartEntry"),
                               ("RemoveAutostartEntry", "RemoveFiles"),
                               ("InstallFiles", "RestoreAutostartEntryData"),
                               ("RestoreAutostartEntryData", "RestoreAutostartEntry"),
                               ("RestoreAutostartEntry", "InstallFinalize")]:
            self.assertLess(order.index(earlier), order.index(later), f"{earlier} before {later}")
        actions = {row[0]: (int(row[1]), row[2], row[3]) for row in self.table("CustomAction")}
        # 1: a function of a DLL in the package; +64: its result ignored; +1024: deferred, as the user.
        for name, kind in [("RemoveAutostartEntry", 1 + 64 + 1024), ("RestoreAutostartEntry", 1 + 64 + 1024),
                           ("RememberAutostartEntry", 1 + 64)]:
            self.assertEqual(actions[name], (kind, "AutostartEntryActions", name))
        # 51: sets the data of the deferred action of that name.
        self.assertEqual(actions["RemoveAutostartEntryData"],
                         (51, "RemoveAutostartEntry", "[ProductName]|[INSTALLDIR]qorvelan_desktop.exe"))
        self.assertEqual(actions["RestoreAutostartEntryData"],
                         (51, "RestoreAutostartEntry", "[ProductName]|[QvAutostartEntry]"))

    def test_packaged_program_carries_the_msi_marker(self):
        out = Path(tempfile.mkdtemp(prefix="qv-msi-x-", dir=Config.work))
        try:
            run(["msiextract", "-C", str(out), Config.msi], check=True)
            exe, = out.rglob("qorvelan_desktop.exe")
            self.assertEqual(bundle_marker(exe), "MSI")
        finally:
            shutil.rmtree(out, ignore_errors=True)


class MsiUnderWine(unittest.TestCase):
    """The .msi installed, upgraded, downgraded and removed by Wine's installer."""

    @classmethod
    def setUpClass(cls):
        # One fresh Wine prefix for the class; every test leaves no product of ours installed.
        harness.Config.prefix = Path(Config.work, "wineprefix")
        shutil.rmtree(harness.Config.prefix, ignore_errors=True)
        cls.session = harness.Session(Path(Config.work, "wine-output"))
        cls.addClassCleanup(cls.session.stop)
        cls.session.start()
        cls.drive_c = Path(harness.Config.prefix, "drive_c")
        cls.users = cls.drive_c / "users"

    def test_install_run_and_remove(self):
        self.install(Config.msi)
        exe = self.installed_program()
        self.assertEqual(self.shortcuts(),
                         [exe.parents[3] / "Roaming/Microsoft/Windows/Start Menu/Programs/Qorvelan 2025.lnk"])
        self.assertEqual(self.products(), [("Qorvelan 2025", "1.0.1")])

        # No web view runtime in Wine: the installed program shows the runtime-missing dialog, then ends with 101.
        program = self.session.run(exe, name="installed")
        dialog = harness.wait_until(lambda: self.session.find_windows("^Error$"), 90, "the runtime-missing dialog")[0]
        self.session.press(dialog, "Return")
        self.assertEqual(program.wait(60), harness.FATAL_EXIT_STATUS, program.stderr())

        self.uninstall(Config.msi)
        self.assert_removed()

    def test_an_upgrade_keeps_the_profile_and_the_log_in_entry_and_removal_takes_the_entry(self):
        self.install(Config.msi)
        exe = self.installed_program()
        profile = self.start_with_stand_in_runtime(self.program_path(exe))
        # What the runtime keeps there (cookies, local storage) is stood in for by a file of ours.
        kept = self.prefix_path(profile) / "EBWebView" / "kept"
        kept.parent.mkdir(parents=True)
        kept.write_text("the learner's profile")
        self.set_log_in_entry(f'"{self.program_path(exe)}" --autostart')
        entry = self.log_in_entry()

        self.install(Config.new_msi)
        self.assertEqual(self.products(), [("Qorvelan 2025", package_version_of_msi(Config.new_msi))],
                         "the older version went with the upgrade")
        self.assertEqual(self.installed_program(), exe, "the same folder")
        self.assertEqual(len(self.shortcuts()), 1)
        self.assertEqual(self.log_in_entry(), entry)

        # Started as Windows starts it at log-in: the program the Run value names, with its arguments.
        command = re.fullmatch(r'"([^"]+)"((?: \S+)*)', entry[0])
        self.assertIsNotNone(command, entry)
        self.assertEqual(self.start_with_stand_in_runtime(command[1], *command[2].split()), profile)
        self.assertEqual(kept.read_text(), "the learner's profile")

        # An older version is refused by the launch condition that carries the downgrade message (test_tables);
        # Wine logs which condition failed but not the message, which its dialog shows with a user interface.
        downgrade = self.msiexec("/i", Config.msi)
        self.assertEqual(downgrade.returncode, 1603 % 256, "installation failed (1603; an exit status keeps a byte)")
        self.assertRegex(downgrade.log, r"Property\(S\): WIX_DOWNGRADE_DETECTED = \{[0-9A-F-]+\}")
        self.assertRegex(downgrade.log, r"Action ended [0-9:]+: LaunchConditions\. Return value 0\.")
        self.assertNotIn("InstallFiles", downgrade.log)
        self.assertEqual(self.products(), [("Qorvelan 2025", package_version_of_msi(Config.new_msi))])

        self.uninstall(Config.new_msi)
        self.assert_removed()
        self.assertEqual(self.log_in_entry(), (None, None), "no log-in entry left that starts nothing")
        self.assertEqual(kept.read_text(), "the learner's profile", "the profile stays")

    def test_removal_takes_only_what_belongs_to_the_removed_program(self):
        another_copy = '"C:\\Portable\\Qorvelan\\qorvelan_desktop.exe" --autostart'
        cases = [
            # (what, the start command line for the installed program's path (None: no command line),
            #  what is left of the entry afterwards); the switch is on in every case.
            ("another copy's entry", lambda program: another_copy, (another_copy, SWITCHED_ON)),
            ("the program's path in other letter case", lambda program: f'"{program.upper()}" --autostart',
             (None, None)),
            ("a switch left behind when a page switched the entry off", lambda program: None, (None, None)),
        ]
        for what, command_line, left in cases:
            with self.subTest(what):
                self.clear_log_in_entry()
                self.install(Config.msi)
                self.set_log_in_entry(command_line(self.program_path(self.installed_program())))
                self.uninstall(Config.msi)
                self.assertEqual(self.log_in_entry(), left)
        self.clear_log_in_entry()

    # --- helpers -------------------------------------------------------------------------------------------

    def msiexec(self, action, msi, patience=120):
        """msiexec without a user interface; the result carries the installer's log.

        On a busy machine Wine's installer now and then stops for good at the start of the first custom action
        it runs from the package's DLL (twice in some forty runs, never in a hundred runs alone), presumably
        the way Wine now and then fails to start a process (see test-windows in the Makefile): it runs custom
        actions in a process of their own. A run that has not ended in `patience` seconds is ended with the
        prefix's processes and started once more."""
        for attempt in (1, 2):
            log = Path(tempfile.mkdtemp(prefix="qv-msi-log-", dir=Config.work), "msiexec.log")
            try:
                result = self.session._wine(["wine", "msiexec", action, harness.windows_path(Path(msi).resolve()),
                                             "/qn", "/l*v", harness.windows_path(log)], check=False, timeout=patience)
            except subprocess.TimeoutExpired:
                if attempt == 2:
                    raise
                last = read_installer_log(log).splitlines()[-1:]
                print(f"\n[package tests] msiexec {action} did not end in {patience} s (log ends: {last}); "
                      "ending Wine's processes and running it again", file=sys.stderr)
                self.session._wine(["wineserver", "-k"], check=False)
                continue
            finally:
                text = read_installer_log(log)
                shutil.rmtree(log.parent, ignore_errors=True)
            result.log = text
            return result

    def install(self, msi):
        result = self.msiexec("/i", msi)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace") + result.log[-4000:])

    def uninstall(self, msi):
        result = self.msiexec("/x", msi)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace") + result.log[-4000:])

    def installed_program(self):
        found = list(self.users.glob("*/AppData/Local/Programs/Qorvelan/qorvelan_desktop.exe"))
        self.assertEqual(len(found), 1, found)
        return found[0]

    def shortcuts(self):
        return list(self.users.glob("*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/*.lnk"))

    def program_path(self, path):
        """A file of the prefix as the programs in it see it (on drive C:)."""
        return "C:\\" + str(Path(path).relative_to(self.drive_c)).replace("/", "\\")

    def prefix_path(self, program_path):
        """The other way round."""
        self.assertTrue(program_path.startswith("C:\\"), program_path)
        return self.drive_c.joinpath(*program_path[3:].split("\\"))

    def assert_removed(self):
        self.assertEqual(list(self.users.glob("*/AppData/Local/Programs/Qorvelan")), [])
        self.assertEqual(self.shortcuts(), [])
        self.assertEqual(self.products(), [])
        self.assertNotEqual(self.session.wine_reg("query", r"HKCU\Software\qorvelan").returncode, 0)

    def products(self):
        """(name, version) of every product of ours registered for uninstall. Windows keeps a per-user
        product's entry under HKCU; Wine 8 writes it under HKLM. Either counts."""
        found = []
        for hive in ("HKCU", "HKLM"):
            text = self.session.wine_reg("query", f"{hive}\\{UNINSTALL_KEY}", "/s").stdout.decode(errors="replace")
            for block in re.split(r"\r?\n(?=HKEY_)", text):
                values = dict(re.findall(r"^ {4}(\S+) {4}REG_\w+ {4}(.*?)\r?$", block, re.M))
                if "Qorvelan" in values.get("DisplayName", ""):
                    found.append((values["DisplayName"], values.get("DisplayVersion")))
        return found

    def registry_value(self, key, name):
        result = self.session.wine_reg("query", key, "/v", name)
        if result.returncode != 0:
            return None
        text = result.stdout.decode(errors="replace")
        match = re.search(r"^ {4}" + re.escape(name) + r" {4}(REG_\w+) {4}(.*?)\r?$", text, re.M)
        return match and match.group(2)

    def log_in_entry(self):
        """(start command line, switch bytes as hex) of the entry, None for a missing value."""
        return self.registry_value(RUN_KEY, ENTRY_NAME), self.registry_value(APPROVAL_KEY, ENTRY_NAME)

    def set_log_in_entry(self, command_line):
        """The two values the program writes when a page switches its log-in start on (without the start
        command line when None), written here: no page in Wine can ask the installed program."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        if command_line is not None:
            quoted = command_line.replace("\\", "\\\\").replace('"', '\\"')
            lines += [f"[{RUN_KEY.replace('HKCU', 'HKEY_CURRENT_USER')}]", f'"{ENTRY_NAME}"="{quoted}"', ""]
        switched_on = ",".join(SWITCHED_ON[i:i + 2] for i in range(0, len(SWITCHED_ON), 2))
        lines += [f"[{APPROVAL_KEY.replace('HKCU', 'HKEY_CURRENT_USER')}]", f'"{ENTRY_NAME}"=hex:{switched_on}', ""]
        reg_file = Path(tempfile.mkdtemp(prefix="qv-reg-", dir=Config.work), "entry.reg")
        reg_file.write_text("\r\n".join(lines) + "\r\n", encoding="utf-16")
        result = self.session.wine_reg("import", harness.windows_path(reg_file))
        shutil.rmtree(reg_file.parent, ignore_errors=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def clear_log_in_entry(self):
        for key in (RUN_KEY, APPROVAL_KEY):
            self.session.wine_reg("delete", key, "/v", ENTRY_NAME, "/f")

    def start_with_stand_in_runtime(self, program, *args):
        """Starts a program of the prefix with the stand-in runtime registered for the user, which records
        the profile folder it is handed and then fails the way a runtime can; returns that folder."""
        runtime = Path(tempfile.mkdtemp(prefix="qv-runtime-", dir=Config.work))
        client = runtime / "137.0.3296.44" / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"
        client.parent.mkdir(parents=True)
        shutil.copy(Config.fake_runtime, client)
        record = runtime / "record.json"
        added = self.session.wine_reg("add", STAND_IN_RUNTIME_KEY, "/v", "EBWebView", "/t", "REG_SZ", "/d",
                                      harness.windows_path(client.parents[2]), "/reg:32", "/f")
        self.assertEqual(added.returncode, 0, added.stderr)
        try:
            started = self.session.run(program, *args, env={"QV_FAKE_RUNTIME_RECORD": harness.windows_path(record)},
                                       name="installed")

            # When every try fails the program asks whether to try again; its second button ends it.
            def failure_dialog():
                if started.poll() is not None:
                    raise AssertionError(f"the program ended ({started.returncode}) without asking: {started.stderr()}")
                return self.session.find_windows("^" + FAILURE_DIALOG_TITLE + "$")
            self.session.press(e2e.wait_until(failure_dialog, 90, "the dialog of a browser that cannot be made")[0],
                               "Tab", "Return")
            self.assertEqual(started.wait(90), harness.FATAL_EXIT_STATUS, started.stderr())
        finally:
            self.session.wine_reg("delete", STAND_IN_RUNTIME_KEY, "/reg:32", "/f")
        given = json.loads(record.read_text())
        shutil.rmtree(runtime, ignore_errors=True)
        return given["user_data_folder"]


def read_installer_log(path):
    data = path.read_bytes() if path.exists() else b""
    return data.decode("utf-16" if data.startswith(b"\xff\xfe") else "utf-8", errors="replace")


def package_version_of_msi(path):
    text = run(["msiinfo", "export", str(path), "Property"], check=True).stdout
    return dict(line.split("\t", 1) for line in text.splitlines()[3:])["ProductVersion"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--upgrade-debs", nargs=2, required=True, metavar=("OLD", "NEW"))
    parser.add_argument("--upgrade-msi", required=True, metavar="NEW")
    parser.add_argument("--fake-runtime", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    resolved = lambda path: str(Path(path).resolve())  # noqa: E731
    Config.deb, Config.msi = resolved(args.deb), resolved(args.msi)
    Config.old_deb, Config.new_deb = map(resolved, args.upgrade_debs)
    Config.new_msi, Config.fake_runtime = resolved(args.upgrade_msi), resolved(args.fake_runtime)
    Config.work = Path(args.work).resolve()
    Config.work.mkdir(parents=True, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
