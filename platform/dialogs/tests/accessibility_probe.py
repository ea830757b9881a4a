#!/usr/bin/python3
# What a screen reader reads of a program's windows, through the accessibility bus (pyatspi).
#
#   accessibility_probe.py PID [ROW]
#
# Finds the application of process PID on the desktop (waiting up to 60 s for it to come),
# and prints one line for each edit field ("edit<TAB>role<TAB>name") and each column of each
# table or tree ("column<TAB>index<TAB>name"). With ROW, it then selects that row of the
# first tree through the accessibility interface, as a screen reader's user would, and
# prints "selected<TAB>ROW<TAB>result". Exit status 2 when the application never came.
import sys
import time

import pyatspi

EDIT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY}
TABLE_ROLES = {pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE}


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    row = int(sys.argv[2]) if len(sys.argv) > 2 else None
    deadline = time.monotonic() + 60
    app = None
    while app is None and time.monotonic() < deadline:
        app = find_app(pid)
        if app is None:
            time.sleep(0.2)
    if app is None:
        print("no application of process %d on the accessibility bus" % pid)
        return 2
    tables = []
    for node in walk(app):
        role = node.getRole()
        if role in EDIT_ROLES:
            print("edit\t%s\t%s" % (node.getRoleName(), node.name))
        elif role in TABLE_ROLES:
            tables.append(node)
            table = node.queryTable()
            for i in range(table.nColumns):
                print("column\t%d\t%s" % (i, table.getColumnDescription(i)))
    if row is not None and tables:
        done = tables[0].queryTable().addRowSelection(row)
        print("selected\t%d\t%s" % (row, done))
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
