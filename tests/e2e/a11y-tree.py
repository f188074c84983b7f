#!/usr/bin/python3
# Prints the accessibility tree of every application on the session's accessibility bus, one
# object a line: depth of indentation, role, name. What a screen reader would walk.
import sys

import pyatspi

MAX_DEPTH = 40  # a web page's tree is deep, but not that deep: a guard against cycles


def walk(node, depth, out):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        count = node.childCount
    except Exception as error:  # an object that went away while we looked
        out.append("  " * depth + "gone: " + str(error).splitlines()[0])
        return
    out.append("  " * depth + role + "\t" + name.replace("\n", " "))
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, depth + 1, out)


def main():
    out = []
    desktop = pyatspi.Registry.getDesktop(0)
    walk(desktop, 0, out)
    sys.stdout.write("\n".join(out) + "\n")


main()
