"""The exporter's file as it should be, written here from the test's own list of records,
and the export read back by others: Python's csv (strict), Miller, and sqlite3 over the
same records.

  export_reference.py MODEL START_DATE START_TIME END_DATE END_TIME SEPARATOR EXPORT DB

MODEL is the list of records as JSON, the bounds are local times of the TZ in the
environment, EXPORT the file the exporter wrote, DB an sqlite3 database the test loaded
with the same records (table rows: seq, time, id, count, text). Prints "ok" and the number
of exported lines, or what differs.
"""
import csv
import io
import json
import subprocess
import sys
import time

DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def time_text(wday, mon, mday, hour, minute, sec, year):
    day = DAYS[wday] if 0 <= wday < 7 else "???"
    month = MONTHS[mon] if 0 <= mon < 12 else "???"
    return "%s %s %02d %02d:%02d:%02d %d" % (day, month, mday, hour, minute, sec, year)


def bound(date, clock):
    return int(time.mktime(time.strptime(date + " " + clock, "%Y/%m/%d %H:%M:%S")))


def cell(kind, value):
    if kind in (1, 2, 3, 4):
        return "%d" % value
    if kind in (5, 6):
        return "%.2f" % value
    if kind in (7, 11, 12):
        return quoted(value.split("\0")[0])
    if kind == 8:
        return '"' + "".join("%02X" % b for b in value) + '"'
    if kind == 9:
        sec, minute, hour, mday, mon, year, wday = value[:7]
        return time_text(wday, mon, mday, hour, minute, sec, year + 1900)
    if kind == 10:
        t = time.localtime(value)
        return time_text((t.tm_wday + 1) % 7, t.tm_mon - 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year)
    return ""


def expected(model, start, end, eol):
    columns = model["columns"]
    names = ["H", "Year", "Month", "Day", "Hour", "Min", "Sec"] + [c[0] for c in columns]
    lines = [",".join(quoted(n) for n in names) + eol]
    chosen = sorted((r for r in model["records"] if start <= r["time"] <= end), key=lambda r: r["time"])
    for record in chosen:
        head = '"D"' + time.strftime(",%Y,%m,%d,%H,%M,%S", time.localtime(record["time"]))
        for row in record["rows"]:
            lines.append(head + "".join("," + cell(c[1], v) for c, v in zip(columns, row)) + eol)
    return "".join(lines).encode("latin-1"), chosen


def main():
    model_path, sd, st, ed, et, separator, export_path, db = sys.argv[1:9]
    model = json.load(open(model_path, encoding="utf-8"))
    start, end = bound(sd, st), bound(ed, et)
    eol = "\r\n" if separator.upper() == "CRLF" else "\n"
    want, chosen = expected(model, start, end, eol)
    got = open(export_path, "rb").read()
    if got != want:
        at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
        print("differs at byte %d:\nexport:   %r\nexpected: %r" % (at, got[max(0, at - 80):at + 80],
                                                                 want[max(0, at - 80):at + 80]))
        return
    text = got.decode("latin-1")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    header, data = rows[0], rows[1:]
    # Miller reads the same fields (every value as a string).
    mlr = subprocess.run(["mlr", "--icsv", "--ojson", "--infer-none", "cat", export_path], capture_output=True)
    if mlr.returncode != 0:
        print("mlr failed:", mlr.stderr.decode())
        return
    records = json.loads(mlr.stdout.decode("latin-1")) if mlr.stdout.strip() else []
    if len(records) != len(data):
        print("mlr read %d records, csv %d" % (len(records), len(data)))
        return
    # Miller reads a carriage return and line feed inside a quoted field as a line feed.
    for i, (r, d) in enumerate(zip(records, data)):
        if [r.get(h) for h in header] != [v.replace("\r\n", "\n") for v in d]:
            print("mlr and csv differ in line %d:\n%r\n%r" % (i + 2, [r.get(h) for h in header], d))
            return
    # The texts came back as they were stored: quotes, commas and line ends included.
    stored = [row[11].split("\0")[0] for record in chosen for row in record["rows"]]
    texts = [d[header.index("Text")] for d in data]
    if texts != stored:
        print("texts read back differ:\n%r\n%r" % (texts, stored))
        return
    # sqlite3 over the same records gives the same rows for the range.
    query = ("SELECT time, id, count, text FROM rows WHERE time BETWEEN %d AND %d ORDER BY time, seq" % (start, end))
    out = subprocess.run(["sqlite3", "-csv", db, query], capture_output=True)
    if out.returncode != 0:
        print("sqlite3 failed:", out.stderr.decode())
        return
    table = list(csv.reader(io.StringIO(out.stdout.decode("latin-1"), newline=""), strict=True))
    ours = [(d[1:7], d[header.index("Id")], d[header.index("Count")], d[header.index("Text")]) for d in data]
    theirs = [([time.strftime(f, time.localtime(int(t))) for f in ("%Y", "%m", "%d", "%H", "%M", "%S")], i, c, x)
              for t, i, c, x in table]
    if ours != theirs:
        print("sqlite3 rows differ:\n%r\n%r" % (ours, theirs))
        return
    print("ok", len(data))


main()
