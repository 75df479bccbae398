#!/usr/bin/python3
"""Reads the main window of the program whose process id is given, as a screen reader does,
through the accessibility bus (AT-SPI), and checks each control's role, name and description.
Prints what it read; ends with status 1 on a mismatch, 2 when no window comes."""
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
        # The window's controls are made before it shows: once its boxes are there, all are.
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


def main():
    pid, limit = int(sys.argv[1]), float(sys.argv[2])
    deadline = time.monotonic() + limit
    window = None
    while window is None:
        try:
            window = program_window(pid)
        except Exception:  # the bus or the program is still starting
            window = None
        if window is None:
            if time.monotonic() > deadline:
                print(f"no window of process {pid} on the accessibility bus after {limit} s")
                return 2
            time.sleep(0.05)
    seen, padded = [], []
    read(window, 0, seen, padded)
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
