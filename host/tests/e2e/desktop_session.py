"""What the desktop around the program is made of in the tests that need more than the X server:
the stand-in notification service and file manager, a recording handler that stands in for the
browser and the file manager's folder opening, a session bus that starts services on demand, the
accessibility tree read over AT-SPI, and the fault-injection library."""

import json
import os
import subprocess
import tempfile
from pathlib import Path

import harness
from harness import SessionBus, wait_until

PYTHON = harness.PYTHON
HERE = Path(__file__).resolve().parent

RECORDER = """#!/bin/sh
# Records what it was asked to open and one variable of its environment: the argument, a NUL byte,
# the variable (or "unset"), a NUL byte, a line break.
printf '%s\\0%s\\0\\n' "$1" "${{{variable}-unset}}" >> '{record}'
"""

DESKTOP_ENTRY = """[Desktop Entry]
Type=Application
Name=Recording handler
Exec={recorder} %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/plain;inode/directory;
"""

MIMEAPPS = """[Default Applications]
x-scheme-handler/http=qv-recorder.desktop
x-scheme-handler/https=qv-recorder.desktop
x-scheme-handler/mailto=qv-recorder.desktop
text/plain=qv-recorder.desktop
inode/directory=qv-recorder.desktop
"""

# The engine switch the program may set for itself (never for what it starts).
ENGINE_SWITCH = "WEBKIT_DISABLE_DMABUF_RENDERER"


class Recorder:
    """The default handler of web addresses, text files and folders in `home`'s XDG folders."""

    def __init__(self, home, variable=ENGINE_SWITCH):
        (home / "config").mkdir(parents=True, exist_ok=True)
        (home / "data" / "applications").mkdir(parents=True, exist_ok=True)
        self.record = home / "handed-off"
        script = home / "recorder.sh"
        script.write_text(RECORDER.format(record=self.record, variable=variable))
        script.chmod(0o755)
        (home / "data" / "applications" / "qv-recorder.desktop").write_text(DESKTOP_ENTRY.format(recorder=script))
        (home / "config" / "mimeapps.list").write_text(MIMEAPPS)

    def entries(self):
        """(what was opened, the variable's value) for each hand-off so far."""
        if not self.record.exists():
            return []
        entries = []
        for line in self.record.read_bytes().split(b"\n"):
            if line:
                opened, variable, _ = line.split(b"\0")
                entries.append((opened.decode(), variable.decode()))
        return entries

    def opened(self):
        return [opened for opened, _ in self.entries()]


class DesktopServices:
    """The stand-in notification service and file manager on `bus_address`, recording to a file."""

    def __init__(self, bus_address, folder):
        self.record = Path(tempfile.mkdtemp(prefix="services-", dir=folder)) / "desktop-services.jsonl"
        self.proc = subprocess.Popen([str(standin_path()), str(self.record)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True,
                                     env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus_address})
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("the desktop services stand-in did not start")

    def calls(self, kind):
        return recorded_calls(self.record, kind)

    def wait_for_calls(self, kind, count, timeout, what):
        return wait_until(lambda: (lambda c: c if len(c) >= count else None)(self.calls(kind)), timeout, what)

    def _command(self, line, answer):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        assert self.proc.stdout.readline().strip() == answer

    def invoke(self, notification_id, action):
        self._command(f"invoke {notification_id} {action}", "invoked")

    def hold_show_items(self):
        self._command("hold", "holding")

    def release_show_items(self):
        self._command("release", "released")

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)
        self.proc.stdout.close()


def recorded_calls(record, kind):
    if not Path(record).exists():
        return []
    entries = [json.loads(line) for line in Path(record).read_text().splitlines() if line]
    return [entry for entry in entries if entry["kind"] == kind]


def standin_path():
    return Path(harness.Config.program).parent / "qv_desktop_services_standin"


def fault_injection_path():
    return Path(harness.Config.program).parent / "qv_fault_injection.so"


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

SERVICE_FILE = """[D-BUS Service]
Name=org.freedesktop.Notifications
Exec={standin} {record} --activated
"""


class ActivatingBus(SessionBus):
    """A private session bus that starts the stand-in notification service on the first call to it,
    as a desktop session starts its service on demand."""

    def __init__(self, run_dir):
        run_dir = Path(run_dir)
        services = run_dir / "bus-services"
        services.mkdir(parents=True, exist_ok=True)
        self.record = run_dir / "activated-services.jsonl"
        (services / "org.freedesktop.Notifications.service").write_text(
            SERVICE_FILE.format(standin=standin_path(), record=self.record))
        socket_path = run_dir / "activating-bus"
        self.address = f"unix:path={socket_path}"
        config = run_dir / "bus.conf"
        config.write_text(BUS_CONFIG.format(services=services, socket=socket_path))
        self.proc = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=harness._child_setup)
        wait_until(lambda: socket_path.exists() or self.proc.poll() is not None, 15, "the activating bus socket")
        if self.proc.poll() is not None:
            raise RuntimeError(f"dbus-daemon exited with status {self.proc.returncode}")

    def calls(self, kind):
        return recorded_calls(self.record, kind)


class Accessibility:
    """The program's accessibility tree as a screen reader reads it, through atspi_probe.py."""

    def __init__(self, bus_address, display):
        self._env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus_address, "DISPLAY": display}
        self._env.pop("NO_AT_BRIDGE", None)

    def _probe(self, *args):
        result = subprocess.run([PYTHON, "-B", str(HERE / "atspi_probe.py"), *args], env=self._env,
                                capture_output=True, text=True, timeout=60)
        try:
            return json.loads(result.stdout)
        except ValueError:
            raise AssertionError(f"the accessibility probe failed: {result.stderr}") from None

    def find(self, pid, *patterns):
        """The objects of process `pid` matching "role" or "role:name" patterns (dicts; see the probe)."""
        answer = self._probe("find", str(pid), *patterns)
        return [] if isinstance(answer, dict) else answer

    def wait_for(self, pid, pattern, timeout, what=None, where=lambda node: True):
        return wait_until(lambda: [n for n in self.find(pid, pattern) if where(n)], timeout, what or pattern,
                          interval=0.5)

    def act(self, pid, pattern, action=None):
        answer = self._probe("act", str(pid), pattern, *([action] if action else []))
        if "error" in answer:
            raise AssertionError(answer["error"])
        return answer


# The program's environment for the accessibility tree: its toolkit's bridge on (the harness turns it
# off for the other tests, where no accessibility bus runs).
ACCESSIBLE = {"NO_AT_BRIDGE": "0"}
