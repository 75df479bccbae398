#!/usr/bin/python3
"""Reads the main window of the program whose process id is given, as a screen reader does,
through the accessibility bus (AT-SPI), and checks each control's role, name and description.
Prints what it read; ends with status 1 on a mismatch, 2 when no window comes (the program
ended, or the given number of seconds passed)."""
import os
import sys
import time

import pyatspi

# (depth below the window, role, name, description) in the order the window holds them.
EXPECTED = [
    (0, "frame", "Tarnwick", ""),
    (1, "panel", "Laod Files", ""),
    (2, "text", "Laod Files", ""),
    (2, "push button", "...", "Charge un fichier dans l'éditeur"),
    (1, "panel", "Add Your Lines", ""),
    (2, "text", "Add Your Lines", ""),
    (1, "panel", "Commande", ""),
    (2, "push button", "Save As", ""),
    (2, "push button", "CLR", ""),
]
# The controls lie this deep; below them are the toolkit's own parts (the text area's view
# and scroll bars), whose names are only checked for padding.
CONTROL_DEPTH = max(entry[0] for entry in EXPECTED)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def program_window(pid):
    """The program's first window once the program and its controls are on the bus."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is None or app.get_process_id() != pid:
            continue
        windows = children(app)
        # The controls are made before the program's event loop answers the bus: a window
        # that has controls has them all.
        if windows and windows[0] is not None and windows[0].childCount > 0:
            return windows[0]
    return None


def read(node, depth, seen, padded):
    entry = (depth, node.getRoleName(), node.name, node.description)
    if node.name != node.name.strip():
        padded.append(entry)
    if depth <= CONTROL_DEPTH:
        seen.append(entry)
    for child in children(node):
        if child is not None:
            read(child, depth + 1, seen, padded)


def read_window(pid):
    """What the program's window reads as, or None while it is not on the bus whole."""
    window = program_window(pid)
    if window is None:
        return None
    seen, padded = [], []
    read(window, 0, seen, padded)
    return seen, padded


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def main():
    pid, limit = int(sys.argv[1]), float(sys.argv[2])
    deadline = time.monotonic() + limit
    result = None
    while result is None:
        try:
            result = read_window(pid)
        except Exception as error:  # the bus or the program is still starting
            problem = error
        else:
            problem = None
        if result is None:
            if not running(pid):
                print(f"process {pid} ended before its window was read")
                return 2
            if time.monotonic() > deadline:
                print(f"no window of process {pid} read on the accessibility bus in {limit} s"
                      + (f": {problem}" if problem else ""))
                return 2
            time.sleep(0.05)
    seen, padded = result
    for entry in seen:
        print("read: %d %r %r %r" % entry)
    failed = False
    if seen != EXPECTED:
        failed = True
        for entry in EXPECTED:
            if entry not in seen:
                print("missing: %d %r %r %r" % entry)
        for entry in seen:
            if entry not in EXPECTED:
                print("unexpected: %d %r %r %r" % entry)
        if sorted(seen) == sorted(EXPECTED):
            print("the controls are read in another order")
    for entry in padded:
        failed = True
        print("padded name: %d %r %r %r" % entry)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
