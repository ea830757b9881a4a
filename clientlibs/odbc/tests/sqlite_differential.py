# The same SELECTs through pyodbc on the history data source and on an SQLite data source
# holding the same rows: each generated query has our text and SQLite's, the description
# (names, Python types) and every row must agree.
#
# How the query language maps onto SQLite here: the store QOR1.TEST.MIX is the table MIX; the
# agent compares strings without case (ASCII upper case), so SQLite's comparisons, IN and
# LIKE take COLLATE NOCASE (the strings hold only letters, digits and "-", so folding to
# lower case orders them alike); ORDER BY compares strings as bytes on both sides; ties are
# broken by ID, which grows with the store's order (time stamp, arrival, row), as the agent
# orders them.
#
# Arguments: our connection string, SQLite's, the number of queries, the seed, and a path
# prefix: the first 20 queries without X (isql shows doubles each driver its own way) are
# written there, one a line, as <prefix>ours.sql and <prefix>sqlite.sql, for isql; then,
# optionally, our table's name when it is not QOR1.TEST.MIX.
# Prints "compared N with-rows M" on success; every difference on standard error, exit 1.
import math
import random
import sys

import pyodbc

ours_cs, lite_cs, count, seed, prefix = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
table = sys.argv[6] if len(sys.argv) > 6 else "QOR1.TEST.MIX"
pyodbc.pooling = False
STRINGS = ["alpha", "Alpha", "ALPHA", "beta-1", "Beta", "gamma", "zeta", "mid", "Mid9", "a-b"]
COLUMNS = ["ID", "N", "X", "K", "S"]
OPS = ["=", "!=", "<", "<=", ">", ">=", "<>"]
rng = random.Random(seed)


def atom():
    kind = rng.randrange(9)
    if kind == 0:
        c = str(rng.randrange(-10, 11)) + (".5" if rng.randrange(3) == 0 else "")
        op = rng.choice(OPS)
        return "N %s %s" % (op, c), "N %s %s" % (op, c)
    if kind == 1:
        c = "%.2f" % (rng.randrange(-20, 21) * 0.25)
        op = rng.choice(OPS)
        return "X %s %s" % (op, c), "X %s %s" % (op, c)
    if kind == 2:
        op = rng.choice(OPS)
        c = str(rng.randrange(-4, 5))
        return "K %s %s" % (op, c), "K %s %s" % (op, c)
    if kind == 3:
        op = rng.choice(OPS)
        s = rng.choice(STRINGS + ["b", "BETA-1", "m"])
        return "S %s '%s'" % (op, s), "S %s '%s' COLLATE NOCASE" % (op, s)
    if kind == 4:
        pat = rng.choice(["a%", "%a", "%A%", "_eta%", "b%-1", "%-%", "ALPHA", "%i_", "M%", "_"])
        neg = "NOT " if rng.randrange(3) == 0 else ""
        return "S %sLIKE '%s'" % (neg, pat), "S %sLIKE '%s'" % (neg, pat)
    if kind == 5:
        neg = "NOT " if rng.randrange(3) == 0 else ""
        vals = ", ".join(str(rng.randrange(0, 11)) for _ in range(3))
        return "N %sIN (%s)" % (neg, vals), "N %sIN (%s)" % (neg, vals)
    if kind == 6:
        neg = "NOT " if rng.randrange(3) == 0 else ""
        vals = "'%s', 'BETA', 'mid'" % rng.choice(STRINGS)
        return "S %sIN (%s)" % (neg, vals), "S COLLATE NOCASE %sIN (%s)" % (neg, vals)
    if kind == 7:
        c = str(rng.randrange(-6, 7))
        return "N + K > %s" % c, "N + K > %s" % c
    c = str(rng.randrange(-3, 4))
    return "N * 2 < X + %s" % c, "N * 2 < X + %s" % c


def where():
    o, s = atom()
    for _ in range(rng.randrange(3)):
        b = atom()
        join = rng.choice([" AND ", " OR "])
        if rng.randrange(3) == 0:
            o, s = "(" + o + ")", "(" + s + ")"
        o, s = o + join + b[0], s + join + b[1]
    return o, s


def generate():
    cols = rng.sample(COLUMNS, rng.randrange(1, len(COLUMNS) + 1))
    o = s = "SELECT " + ", ".join(cols) + " FROM "
    o += table
    s += "MIX"
    if rng.randrange(6) != 0:
        w = where()
        o += " WHERE " + w[0]
        s += " WHERE " + w[1]
    if rng.randrange(3) == 0:
        keys = rng.sample(["N", "X", "K", "S"], rng.randrange(1, 3))
        dirs = [rng.choice(["", " DESC"]) for _ in keys]
        o += " ORDER BY " + ", ".join(k + d for k, d in zip(keys, dirs)) + ", ID"
        s += " ORDER BY " + ", ".join(k + (" COLLATE BINARY" if k == "S" else "") + d for k, d in zip(keys, dirs)) + ", ID"
    return o, s


def run(cnxn, text):
    cur = cnxn.cursor()
    cur.execute(text)
    desc = [(d[0].upper(), d[1].__name__) for d in cur.description]
    rows = [tuple(r) for r in cur.fetchall()]
    cur.close()
    return desc, rows


def same(a, b):
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if isinstance(x, float) or isinstance(y, float):
            if not math.isclose(x, y, rel_tol=1e-12, abs_tol=1e-12):
                return False
        elif x != y:
            return False
    return True


ours = pyodbc.connect(ours_cs, autocommit=True)
lite = pyodbc.connect(lite_cs, autocommit=True)
faults = 0
with_rows = 0
sample = []
for i in range(count):
    o, s = generate()
    if len(sample) < 20 and " X" not in o.split(" FROM ")[0]:
        sample.append((o, s))
    od, orows = run(ours, o)
    sd, srows = run(lite, s)
    with_rows += 1 if srows else 0
    if od != sd or len(orows) != len(srows) or not all(same(a, b) for a, b in zip(orows, srows)):
        faults += 1
        print("query %d differs:\n  ours:   %s\n  sqlite: %s\n  %s %d rows\n  %s %d rows" %
              (i, o, s, od, len(orows), sd, len(srows)), file=sys.stderr)
        for a, b in zip(orows, srows):
            if not same(a, b):
                print("  first difference: %r / %r" % (a, b), file=sys.stderr)
                break
        if faults > 5:
            break
ours.close()
lite.close()
with open(prefix + "ours.sql", "w") as f:
    f.write("".join(o + "\n" for o, _ in sample))
with open(prefix + "sqlite.sql", "w") as f:
    f.write("".join(s + "\n" for _, s in sample))
if faults:
    sys.exit(1)
print("compared %d with-rows %d" % (count, with_rows))
