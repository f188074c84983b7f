#!/usr/bin/python3
# Listens on the session's accessibility bus for what a screen reader announces when the focus
# moves, and prints one event a line: type, then the source's role, name, the name of its
# application and its process id, separated by tabs. Prints "ready" once the listener is
# registered, so that programs started after that line know of it from their start. Ends after the
# number of seconds given as its argument.
import sys

import pyatspi
from gi.repository import GLib


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def describe(source):
    fields = []
    for look in (
        lambda: source.getRoleName(),
        lambda: source.name,
        lambda: source.getApplication().name,
        lambda: str(source.get_process_id()),
    ):
        try:
            fields.append(clean(look()))
        except Exception as error:  # an object that went away while we looked
            fields.append("gone: " + clean(str(error).splitlines()[0]))
    return fields


def on_event(event):
    # A state change is also sent when an object loses the focus; only gaining it is announced.
    if event.type.startswith("object:state-changed:") and event.detail1 != 1:
        return
    print("\t".join([str(event.type)] + describe(event.source)), flush=True)


def main():
    seconds = float(sys.argv[1])
    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused", "focus:")
    print("ready", flush=True)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()


main()
