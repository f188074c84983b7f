#!/usr/bin/python3
# Prints what of one application is on screen now, as a screen reader finds it: every visible
# object below visible parents, outside the web page's own tree, one a line: role, name, own text
# and the object's box in its window's coordinates (x, y, width, height; -1 where the toolkit
# gives none), separated by tabs. An object that is not visible is left out with everything below
# it.
# Usage: a11y-showing.py APPLICATION-NAME
import sys

import pyatspi

MAX_DEPTH = 40  # a guard against cycles
MAX_TEXT = 2000  # a long address is shortened by the client itself before this


def one_line(text):
    return text.replace("\t", " ").replace("\n", " ")


def own_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, min(text.characterCount, MAX_TEXT))


def box(node):
    # A toolkit may offer no box for an object, or fail to give one: -1 for each then.
    try:
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except Exception:
        return (-1, -1, -1, -1)
    return (extents.x, extents.y, extents.width, extents.height)


def walk(node, depth, out):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        # GTK 4.8 says "visible" but never "showing" below the window, and leaves hidden widgets
        # out; GTK 3 says neither for a hidden widget. Below a visible parent, visible is shown.
        if not node.getState().contains(pyatspi.STATE_VISIBLE):
            return
        role = node.getRoleName()
        fields = [role, one_line(node.name or ""), one_line(own_text(node))]
        fields += [str(v) for v in box(node)]
        count = node.childCount
    except Exception:  # an object that went away while we looked
        return
    out.append("\t".join(fields))
    # The page's objects are the engine's, not the client's.
    if role.startswith("document"):
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, depth + 1, out)


def main():
    out = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == sys.argv[1]:
            for k in range(app.childCount):
                walk(app.getChildAtIndex(k), 0, out)
    sys.stdout.write("\n".join(out) + "\n")


main()
