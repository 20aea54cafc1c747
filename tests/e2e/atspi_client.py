#!/usr/bin/env python3
"""Reads the gadget's window through AT-SPI, as a screen reader does.

  atspi_client.py tree TITLE          one line per object of the window titled
                                      TITLE: role, name, actions, text, states,
                                      separated by tabs
  atspi_client.py press TITLE NAME    runs the "Press" action of the object
                                      named NAME in that window
  atspi_client.py listen SECONDS      the texts inserted into any object for
                                      that long, one line each: the object's
                                      name and the text, after a "listening"
                                      line once the listener is registered

Exit status 3 when no such window (or object) is on the bus yet, so that a
caller can wait for it.
"""
import sys

import pyatspi


def find_window(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def states_of(node):
    states = node.getState()
    names = []
    for state, word in ((pyatspi.STATE_FOCUSABLE, "focusable"), (pyatspi.STATE_FOCUSED, "focused"),
                        (pyatspi.STATE_ENABLED, "enabled"), (pyatspi.STATE_CHECKED, "checked")):
        if states.contains(state):
            names.append(word)
    return ",".join(names)


def tree(title):
    window = find_window(title)
    if window is None:
        return 3
    for node in walk(window):
        fields = [node.getRoleName(), node.name, ",".join(actions_of(node)), text_of(node),
                  states_of(node)]
        print("\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields))
    return 0


def press(title, name):
    window = find_window(title)
    if window is None:
        return 3
    for node in walk(window):
        if node.name != name:
            continue
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "Press":
                return 0 if action.doAction(i) else 1
    return 3


def listen(seconds):
    def inserted(event):
        if event.type.startswith("object:text-changed:insert"):
            print("%s\t%s" % (event.source.name, event.any_data), flush=True)

    pyatspi.Registry.registerEventListener(inserted, "object:text-changed")
    print("listening", flush=True)
    from gi.repository import GLib
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "tree":
        return tree(argv[2])
    if len(argv) == 3 and argv[1] == "listen":
        return listen(float(argv[2]))
    if len(argv) == 4 and argv[1] == "press":
        return press(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
