#!/usr/bin/python3
# Prints the accessibility tree of every application on the session's accessibility bus, one
# object a line: depth of indentation, role, name and, for an object with text of its own, a tab
# and that text. What a screen reader would walk.
import sys

import pyatspi

MAX_DEPTH = 40  # a web page's tree is deep, but not that deep: a guard against cycles
MAX_TEXT = 200  # enough to tell one text from another


def one_line(text):
    return text.replace("\t", " ").replace("\n", " ")


def own_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, min(text.characterCount, MAX_TEXT))


def walk(node, depth, out):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        count = node.childCount
        text = own_text(node)
    except Exception as error:  # an object that went away while we looked
        out.append("  " * depth + "gone: " + str(error).splitlines()[0])
        return
    line = "  " * depth + role + "\t" + one_line(name)
    if text:
        line += "\t" + one_line(text)
    out.append(line)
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
