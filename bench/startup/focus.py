"""The X input focus on the bench's display, read and set through libX11, and the programs' windows.

Xvfb runs without a window manager, so nothing but the programs moves the focus: the bench takes it away
from a running window (as a click into another program would), and then sees it come back when the window
is brought forward, by asking the server which window holds the focus. Without a window manager every
program's top-level window is a child of the root window.
"""

import ctypes
import time

import harness

_NONE = 0
_POINTER_ROOT = 1
_REVERT_TO_NONE = 0
_CURRENT_TIME = 0
_IS_VIEWABLE = 2


class _WindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class FocusWatch(harness.XConnection):
    def __init__(self, display_name):
        super().__init__(display_name)
        x = self._xlib
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong

    def take_focus_away(self):
        """Leaves no window with the focus, as when the user works in another program."""
        self._xlib.XSetInputFocus(self._display, _NONE, _REVERT_TO_NONE, _CURRENT_TIME)
        self._xlib.XSync(self._display, 0)

    def focused_top_level(self):
        """The top-level window that holds the focus or holds the window that does; None when no
        window does."""
        window = ctypes.c_ulong()
        revert = ctypes.c_int()
        self._xlib.XGetInputFocus(self._display, ctypes.byref(window), ctypes.byref(revert))
        current = window.value
        if current in (_NONE, _POINTER_ROOT):
            return None
        while True:
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.c_void_p(), ctypes.c_uint()
            if not self._xlib.XQueryTree(self._display, current, ctypes.byref(root), ctypes.byref(parent),
                                         ctypes.byref(children), ctypes.byref(count)):
                return None  # the window went away meanwhile
            if children.value:
                self._xlib.XFree(children)
            if parent.value in (root.value, _NONE):
                return current
            current = parent.value

    def top_levels_of(self, pids):
        """The viewable top-level windows of the processes `pids`."""
        x = self._xlib
        root = x.XDefaultRootWindow(self._display)
        parent, children, count = ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
        if not x.XQueryTree(self._display, root, ctypes.byref(ctypes.c_ulong()), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(count)):
            return []
        try:
            windows = list((ctypes.c_ulong * count.value).from_address(children.value)) if children.value else []
        finally:
            if children.value:
                x.XFree(children)
        return [w for w in windows if self.window_pid(w) in pids and self.is_viewable(w)]

    def window_pid(self, window):
        prop = self.property(window, "_NET_WM_PID")
        return prop[2][0] if prop and prop[2] else None

    def is_viewable(self, window):
        attributes = _WindowAttributes()
        if not self._xlib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == _IS_VIEWABLE

    def wait_shown_and_focused(self, pid, timeout, alive, interval=0.002):
        """Polls until a viewable top-level window of process `pid` holds the focus; returns the time
        (time.time()) it was first seen so, or None after `timeout` seconds or once alive() is false."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and alive():
            window = self.focused_top_level()
            if window is not None and self.window_pid(window) == pid and self.is_viewable(window):
                return time.time()
            time.sleep(interval)
        return None
