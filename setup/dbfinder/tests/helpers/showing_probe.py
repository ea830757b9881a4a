#!/usr/bin/python3
# What a person sees of a program's windows, read through the accessibility bus (pyatspi):
#
#   showing_probe.py PID
#
# Prints one line for each object of the application of process PID that is showing:
# "role<TAB>name<TAB>text<TAB>x,y,w,h<TAB>enabled" (screen coordinates; text is an edit's
# contents; enabled 1 when it takes input, else 0).
# Tabs and line ends inside a name or text are printed as blanks. Exit status 2 when the
# application is not on the bus (yet).
import sys

import pyatspi


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def flat(text):
    return " ".join(str(text).replace("\t", " ").split())


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            return  # nothing under a hidden object shows either
    except Exception:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        children = []
    for child in children:
        yield from walk(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    app = find_app(pid)
    if app is None:
        return 2
    for child in app:
        for node in walk(child):
            try:
                role = node.getRoleName()
                name = flat(node.name)
                text = ""
                if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY):
                    t = node.queryText()
                    text = flat(t.getText(0, t.characterCount))
                e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                enabled = 1 if node.getState().contains(pyatspi.STATE_ENABLED) else 0
                print("%s\t%s\t%s\t%d,%d,%d,%d\t%d" % (role, name, text, e.x, e.y, e.width, e.height, enabled))
            except Exception:
                continue
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
