# The rows of one store read through pyodbc equal those of storedump's export of the same
# store and range, read with Python's csv: the whole store, then a range inside it.
#
# Arguments: the connection string, the installation root (storedump in its bin folder, the
# collection entry in cfg/vzkscom.cfg), the owner, the store, the table, and its columns as
# they follow the export's seven fixed ones (a DOUBLE column's name ends in ":d").
# Prints "all N range M" on success; every difference on standard error, exit 1.
import csv
import os
import subprocess
import sys

import pyodbc

cs, root, owner, store, table, columns = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
names = [c.split(":")[0] for c in columns]
doubles = {c.split(":")[0] for c in columns if c.endswith(":d")}
pyodbc.pooling = False


def export(start, end):
    out = os.path.join(root, "crosscheck.csv")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([os.path.join(root, "bin", "storedump"), owner, store, start[0], start[1], end[0], end[1],
                        "cfg/vzkscom.cfg", "log/crosscheck", "crosscheck.csv", "LF"],
                       cwd=root, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("storedump failed (%d): %s %s" % (r.returncode, r.stdout, r.stderr))
    with open(out, newline="") as f:
        lines = list(csv.reader(f))
    header = ["H", "Year", "Month", "Day", "Hour", "Min", "Sec"] + names
    if lines[0] != header:
        sys.exit("header %r, expected %r" % (lines[0], header))
    rows = []
    for line in lines[1:]:
        if line[0] != "D":
            sys.exit("line %r" % line)
        rows.append(tuple(["".join(line[1:7])] + line[7:]))
    return rows


def fetch(where):
    cnxn = pyodbc.connect(cs, autocommit=True)
    cur = cnxn.cursor()
    cur.execute("SELECT time, %s FROM %s%s" % (", ".join(names), table, where))
    rows = []
    for r in cur.fetchall():
        values = [r[0]]
        for n, v in zip(names, r[1:]):
            # The export writes doubles with two decimals and every value as text.
            values.append("%.2f" % v if n in doubles else str(v))
        rows.append(tuple(values))
    cnxn.close()
    return rows


def compare(label, exported, fetched):
    if exported == fetched:
        return True
    print("%s: %d exported, %d fetched" % (label, len(exported), len(fetched)), file=sys.stderr)
    for a, b in zip(exported, fetched):
        if a != b:
            print("  first difference: %r / %r" % (a, b), file=sys.stderr)
            break
    return False


everything = export(("1970/01/01", "00:00:00"), ("2033/12/31", "23:59:59"))
ok = compare("whole store", everything, fetch(""))
# A range inside the store: from the distinct record time a quarter of the way in to the
# one three quarters of the way in, both ends included.
stamps = sorted({r[0] for r in everything})
lo, hi = stamps[len(stamps) // 4], stamps[(3 * len(stamps)) // 4]


def split(stamp):
    return ("%s/%s/%s" % (stamp[0:4], stamp[4:6], stamp[6:8]), "%s:%s:%s" % (stamp[8:10], stamp[10:12], stamp[12:14]))


part = export(split(lo), split(hi))
ok = compare("range", part, fetch(" WHERE time >= '%s' AND time <= '%s'" % (lo, hi))) and ok
if not ok:
    sys.exit(1)
print("all %d range %d" % (len(everything), len(part)))
