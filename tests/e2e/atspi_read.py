#!/usr/bin/python3
"""Reads the program's window as an assistive technology does, through AT-SPI (pyatspi).

  atspi_read.py names                 one line per control that takes the focus or shows text:
                                      ROLE<TAB>NAME
  atspi_read.py view OUT              the output view read through its text interface: its text
                                      goes to OUT (UTF-8); what else was read is printed as
                                      KEY<TAB>VALUE lines
  atspi_read.py events TIMEOUT CMD... runs CMD (which types into the window) and prints the
                                      text-inserted and caret-moved events of the view until
                                      TIMEOUT seconds have passed since the last one
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

VIEW_NAME = "出力"


def application():
    """The program's accessible application, waited for: the bridge registers it a moment after
    the window shows."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "quellun" and app.childCount > 0:
                return app
        time.sleep(0.2)
    sys.exit("FAIL: no accessible application named quellun on the bus")


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_view(app):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for node in walk(app):
            if node.name == VIEW_NAME:
                return node
        time.sleep(0.2)
    sys.exit("FAIL: no control named %s" % VIEW_NAME)


def names():
    for node in walk(application()):
        state = node.getState()
        role = node.getRoleName()
        if state.contains(pyatspi.STATE_FOCUSABLE) or role in ("text", "label", "push button",
                                                                 "check box", "combo box"):
            print("%s\t%s" % (role, node.name))


def view(out):
    node = find_view(application())
    text = node.queryText()
    count = text.characterCount
    whole = text.getText(0, -1)
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(whole)
    print("count\t%d" % count)
    print("length\t%d" % len(whole))
    print("caret\t%d" % text.caretOffset)
    print("role\t%s" % node.getRoleName())
    state = node.getState()
    print("multiline\t%d" % state.contains(pyatspi.STATE_MULTI_LINE))
    print("editable\t%d" % state.contains(pyatspi.STATE_EDITABLE))
    # A line, a word and a character, each at the offset of the marker the test puts in the text.
    at = whole.rfind("MARK")
    if at >= 0:
        for kind, boundary in (("line", pyatspi.TEXT_BOUNDARY_LINE_START),
                               ("word", pyatspi.TEXT_BOUNDARY_WORD_START),
                               ("char", pyatspi.TEXT_BOUNDARY_CHAR)):
            content, start, end = text.getTextAtOffset(at + 1, boundary)
            print("%s\t%d\t%d\t%s" % (kind, start, end, content.replace("\n", "\\n")))
        x, y, w, h = text.getCharacterExtents(at, pyatspi.DESKTOP_COORDS)
        print("extents\t%d\t%d\t%d\t%d" % (x, y, w, h))
        print("offset-at-point\t%d" % text.getOffsetAtPoint(x + w // 2, y + h // 2,
                                                           pyatspi.DESKTOP_COORDS))
        attrs, start, end = text.getAttributeRun(at, False)
        print("attributes\t%d\t%d\t%s" % (start, end, ";".join(sorted(attrs))))
    # The selection the program's select-all made, when it made one.
    if text.getNSelections() > 0:
        start, end = text.getSelection(0)
        print("selection\t%d\t%d" % (start, end))
    else:
        print("selection\tnone")


def events(timeout, command):
    node = find_view(application())
    seen = []
    last = [time.monotonic()]
    loop = GLib.MainLoop()

    def heard(event):
        if event.source != node:
            return
        if event.type.startswith("object:text-changed:insert"):
            seen.append("inserted\t%d\t%s" % (event.detail1, str(event.any_data).replace("\n", "\\n")))
        elif event.type.startswith("object:text-caret-moved"):
            seen.append("caret\t%d" % event.detail1)
        last[0] = time.monotonic()

    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert",
                                           "object:text-caret-moved")

    def start():
        subprocess.run(command, check=True)
        last[0] = time.monotonic()
        return False

    def check():
        if time.monotonic() - last[0] > timeout:
            loop.quit()
            return False
        return True

    GLib.idle_add(start)
    GLib.timeout_add(100, check)
    loop.run()
    for line in seen:
        print(line)


def main():
    if sys.argv[1] == "names":
        names()
    elif sys.argv[1] == "view":
        view(sys.argv[2])
    elif sys.argv[1] == "events":
        events(float(sys.argv[2]), sys.argv[3:])


main()
