#!/usr/bin/python3
"""Reads a program's accessibility tree over AT-SPI, as a screen reader does, and acts on it.

Run by the tests in a process of its own (an AT-SPI call to a stuck program would hang the test):

    atspi_probe.py find PID [ROLE[:NAME] ...]   print the matching objects as JSON (all objects without a pattern)
    atspi_probe.py act PID ROLE:NAME [ACTION]   do ACTION (the first action by default) on the first match

ROLE is the AT-SPI role name ("push button", "heading", "link"); NAME the accessible name, exactly.
Objects are found in the program's own tree and in the page's, which the page process embeds into it.
"""

import json
import sys

import pyatspi

MAX_OBJECTS = 5000


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def walk(root):
    """Every object below root, depth first, each once (a page may point back into the tree)."""
    seen, stack, count = set(), [root], 0
    while stack and count < MAX_OBJECTS:
        node = stack.pop()
        if node is None:
            continue
        key = (getattr(node, "get_bus_name", lambda: "")(), getattr(node, "path", id(node)))
        if key in seen:
            continue
        seen.add(key)
        count += 1
        yield node
        try:
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            children = []
        stack.extend(reversed(children))


def describe(node):
    entry = {"role": node.getRoleName(), "name": node.name or "", "description": node.description or ""}
    try:
        text = node.queryText()
        entry["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    except Exception:
        pass
    try:
        entry["value"] = node.queryValue().currentValue
    except Exception:
        pass
    try:
        entry["states"] = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    except Exception:
        entry["states"] = []
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [box.x, box.y, box.width, box.height]
    except Exception:
        pass
    return entry


def matches(node, patterns):
    if not patterns:
        return True
    role, name = node.getRoleName(), node.name or ""
    for pattern in patterns:
        want_role, _, want_name = pattern.partition(":")
        if role == want_role and (not want_name or name == want_name):
            return True
    return False


def main(argv):
    command, pid, patterns = argv[1], int(argv[2]), argv[3:]
    app = application(pid)
    if app is None:
        print(json.dumps({"error": f"no accessible application with process {pid}"}))
        return 1
    if command == "find":
        print(json.dumps([describe(node) for node in walk(app) if matches(node, patterns)], ensure_ascii=False))
        return 0
    if command == "act":
        target, action_name = patterns[0], (patterns[1] if len(patterns) > 1 else None)
        for node in walk(app):
            if matches(node, [target]):
                action = node.queryAction()
                names = [action.getName(i) for i in range(action.nActions)]
                index = names.index(action_name) if action_name else 0
                print(json.dumps({"done": bool(action.doAction(index)), "actions": names}))
                return 0
        print(json.dumps({"error": f"nothing matches {target}"}))
        return 1
    print(json.dumps({"error": f"unknown command {command}"}))
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
