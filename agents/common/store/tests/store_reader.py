#!/usr/bin/env python3
"""An independent reader of data-store files, for the tests.

It knows the files only from their layouts and shares no code with the library:

  store_reader.py keyindex FILE    header, trunk head, then one line per key in trunk order
  store_reader.py partition FILE   registry, header, dictionary, key fields, then the records
  store_reader.py catalog FILE     the 60-byte catalog header
  store_reader.py check FILE...    each file by its suffix (.ndx, .dat, .cat): a line "file PATH",
                                   then its lines as above

Every structure is checked as it is read (red-black rules, parent links, pod chains both
ways, sizes inside the file); the first fault ends the run with "error: ..." and status 1.
"""
import math
import struct
import sys

RED, BLACK = 1, 2
RAW_MAX = 10000000


class Fault(Exception):
    pass


def need(cond, text):
    if not cond:
        raise Fault(text)


class Bytes:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.path = path

    def i32(self, pos):
        need(0 <= pos and pos + 4 <= len(self.data), "read of 4 bytes at %d outside the file" % pos)
        return struct.unpack_from("<i", self.data, pos)[0]

    def words(self, pos, n):
        need(0 <= pos and pos + 4 * n <= len(self.data), "read of %d words at %d outside the file" % (n, pos))
        return list(struct.unpack_from("<%di" % n, self.data, pos))

    def raw(self, pos, n):
        need(0 <= pos and n >= 0 and pos + n <= len(self.data), "read of %d bytes at %d outside the file" % (n, pos))
        return self.data[pos:pos + n]

    def text(self, pos, n):
        b = self.raw(pos, n)
        return b.split(b"\0", 1)[0].decode("latin-1")


# ---- Key index files ----

def upper(c):
    return c - 32 if 97 <= c <= 122 else c


def compare_keys(ktype, ksize, a, b):
    if ktype == 11:
        for i in range(ksize):
            x = upper(a[i]) if i < len(a) else 0
            y = upper(b[i]) if i < len(b) else 0
            if x != y:
                return -1 if x < y else 1
            if x == 0:
                return 0
        return 0
    if ktype in (3, 10):
        x, y = struct.unpack("<i", a[:4])[0], struct.unpack("<i", b[:4])[0]
    elif ktype == 6:
        x, y = struct.unpack("<d", a[:8])[0], struct.unpack("<d", b[:8])[0]
        if math.isnan(x) or math.isnan(y):
            return 0 if math.isnan(x) == math.isnan(y) else (1 if math.isnan(x) else -1)
    elif ktype == 5:
        x, y = struct.unpack("<f", a[:4])[0], struct.unpack("<f", b[:4])[0]
        if math.isnan(x) or math.isnan(y):
            return 0 if math.isnan(x) == math.isnan(y) else (1 if math.isnan(x) else -1)
    else:
        x, y = a[:ksize], b[:ksize]
    return (x > y) - (x < y)


def read_keyindex(path, out):
    f = Bytes(path)
    h = f.words(0, 2)
    locale = f.text(8, 32)
    one, ksize, ktype, method, hsize, headpos = f.words(40, 6)
    need(f.raw(64, 12) == b"\0" * 12, "reserved header bytes are not zero")
    need(h[0] == 2, "version %d, not 2" % h[0])
    need(h[1] == 0, "byte-order flag %d" % h[1])
    need(one == 1 and method == 1 and hsize == 76, "header fields %d %d %d" % (one, method, hsize))
    need(ksize > 0 and headpos == 76 + ksize, "key size %d, head at %d" % (ksize, headpos))
    out.append("header %d %d %s %d %d %d %d %d %d" % (h[0], h[1], locale or "-", one, ksize, ktype, method,
                                                      hsize, headpos))
    if len(f.data) <= headpos:
        # never opened: the trunk head is written at the first open
        need(f.data[76:] == b"\0" * (len(f.data) - 76), "reserved key bytes are not zero")
        out.append("head 0 0")
        out.append("ok 0 0")
        return
    root, nxt, z1, z2, z3, z4 = f.words(headpos, 6)
    need((z1, z2, z3, z4) == (0, 0, 0, 0), "trunk head words 3 to 6 are not zero")
    lowest = headpos + 24
    need(lowest <= nxt <= len(f.data), "next add position %d outside %d..%d" % (nxt, lowest, len(f.data)))
    out.append("head %d %d" % (root, nxt))

    def inside(pos, n):
        return lowest <= pos and pos + n <= nxt

    def node(pos):
        need(inside(pos, 24), "node position %d outside the file" % pos)
        return f.words(pos, 6)

    def key(pos):
        if ktype == 11:
            need(inside(pos, 4), "key position %d outside the file" % pos)
            n = f.i32(pos)
            need(0 <= n <= ksize, "text key of length %d at %d (key size %d)" % (n, pos, ksize))
            need(inside(pos + 4, n), "text key at %d runs past the data" % pos)
            return f.raw(pos + 4, n)
        need(inside(pos, ksize), "key position %d outside the file" % pos)
        return f.raw(pos, ksize)

    if root == 0:
        out.append("ok 0 0")
        return
    rn = node(root)
    need(rn[0] == BLACK, "root is not black")
    need(rn[3] == 0, "root has a parent")

    # In-order walk with an explicit stack, checking colours, parent links and that every
    # path down to a missing child passes the same number of black nodes.
    seen = set()
    inorder = []
    nil_heights = set()
    stack = []

    def push_left(pos, parent, blacks):
        while pos != 0:
            need(pos not in seen, "node %d reached twice" % pos)
            seen.add(pos)
            n = node(pos)
            need(n[0] in (RED, BLACK), "node %d has colour %d" % (pos, n[0]))
            need(n[3] == parent, "node %d names parent %d, not %d" % (pos, n[3], parent))
            if n[0] == RED:
                need(parent != 0 and node(parent)[0] == BLACK, "red node %d has a red parent" % pos)
            blacks += 1 if n[0] == BLACK else 0
            stack.append((pos, n, blacks))
            pos, parent = n[1], pos
        nil_heights.add(blacks)

    push_left(root, 0, 0)
    while stack:
        pos, n, blacks = stack.pop()
        inorder.append((pos, n))
        push_left(n[2], pos, blacks)
    need(len(nil_heights) == 1, "black heights differ: %s" % sorted(nil_heights))

    pods_total = 0
    prev_key = None
    for pos, n in inorder:
        k = key(n[4])
        if prev_key is not None:
            need(compare_keys(ktype, ksize, prev_key, k) < 0,
                 "keys out of order at node %d" % pos)
        prev_key = k
        # the chain forward, then backward
        chain = []
        p, last = n[5], 0
        while p != 0:
            need(inside(p, 12), "pod position %d outside the file" % p)
            need(len(chain) <= (nxt - lowest) // 12, "pod chain of node %d does not end" % pos)
            pv, nx, snap = f.words(p, 3)
            need(pv == last, "pod %d names previous %d, not %d" % (p, pv, last))
            need(nx == 0 or nx > p, "pod %d links back to %d" % (p, nx))
            need(snap >= 0, "pod %d holds offset %d" % (p, snap))
            chain.append((p, snap))
            last, p = p, nx
        need(chain, "node %d has no pods" % pos)
        back = []
        p = last
        while p != 0:
            pv, nx, snap = f.words(p, 3)
            back.append(p)
            p = pv
        need(back == [c[0] for c in reversed(chain)], "pod chain of node %d differs backwards" % pos)
        pods_total += len(chain)
        out.append("key %d %d %d %s %s" % (pos, n[4], n[5], k.hex() or "-", " ".join(str(s) for _, s in chain)))
    out.append("ok %d %d" % (len(inorder), pods_total))


# ---- Partition files ----

def read_partition(path, out):
    f = Bytes(path)
    need(len(f.data) >= 568, "file of %d bytes is shorter than its head" % len(f.data))
    order = f.i32(0)
    need(f.raw(4, 8) == b"TSTORE2\0", "store id is not TSTORE2")
    locale = f.text(12, 32)
    stype, one = f.words(44, 2)
    src, name, coll = f.text(52, 64), f.text(116, 32), f.text(148, 32)
    refresh, part_int, overdue = f.text(180, 64), f.text(244, 64), f.text(308, 64)
    retain, enabled, keep, s1, s2 = f.words(372, 5)
    need(f.raw(392, 128) == b"\0" * 128, "registry tail is not zero")
    out.append("registry %d %s %d %d" % (order, locale or "-", stype, one))
    out.append("names %s|%s|%s" % (src, name, coll))
    out.append("intervals %s|%s|%s" % (refresh, part_int, overdue))
    out.append("numbers %d %d %d %d %d" % (retain, enabled, keep, s1, s2))

    doff, dsize, koff, ksize, count, last, outstanding, res2 = f.words(520, 8)
    need(f.raw(552, 16) == b"\0" * 16, "header tail is not zero")
    out.append("header %d %d %d %d %d %d %d %d" % (doff, dsize, koff, ksize, count, last, outstanding, res2))
    need(doff == 568, "dictionary at %d" % doff)
    cols, orient, var, blocks, rid = f.words(568, 5)
    need(cols >= 0 and dsize == 36 + 128 * cols, "dictionary of %d bytes for %d columns" % (dsize, cols))
    need(blocks >= 1, "dictionary with %d blocks" % blocks)
    f.raw(doff, dsize)
    columns = []
    for c in range(cols):
        base = 568 + 36 + 128 * c
        ctype, fmt, dec, size, width, sp1, sp2, off, blk = f.words(base, 9)
        columns.append((ctype, size, off, blk))
        out.append("column %d %s %d %d %d %d" % (c, f.text(base + 36, 60), ctype, size, off, blk))
    need(koff == doff + dsize, "key field list at %d" % koff)
    kcount, kcap, kres = f.words(koff, 3)
    need(1 <= kcount <= kcap and ksize == 12 + 16 * kcap, "key field list %d of %d in %d bytes" % (kcount, kcap, ksize))
    need(kcap == (16 if kcount < 8 else 2 * kcount), "key field capacity %d for %d fields" % (kcap, kcount))
    for i in range(kcap):
        kind, col, v1, v2 = f.words(koff + 12 + 16 * i, 4)
        if i < kcount:
            need(kind in (1, 2), "key field %d of kind %d" % (i, kind))
            out.append("keyfield %d %d %d %d" % (kind, col, v1, v2))
        else:
            need((kind, col, v1, v2) == (0, 0, 0, 0), "unused key field %d is not zero" % i)
    start = koff + ksize
    snap_size = 16 + 4 * blocks
    need(count >= 0, "snapshot count %d" % count)
    need(outstanding == -1 or start <= outstanding < len(f.data), "outstanding mark %d" % outstanding)

    records = []
    pos = last
    while pos != -1:
        need(len(records) < count, "more snapshots in the chain than the %d counted" % count)
        need(start <= pos and pos + snap_size <= len(f.data), "snapshot at %d outside the data" % pos)
        zero, prev, nblocks, when = f.words(pos, 4)
        need(zero == 0, "snapshot at %d begins with %d" % (pos, zero))
        need(nblocks == blocks, "snapshot at %d has %d blocks, dictionary %d" % (pos, nblocks, blocks))
        need(prev == -1 or prev + snap_size <= pos, "snapshot at %d links to %d" % (pos, prev))
        offsets = f.words(pos + 16, blocks)
        blks = []
        for bid, boff in enumerate(offsets):
            need(start <= boff, "block %d of snapshot %d at %d" % (bid, pos, boff))
            z0, z1, rid_, rows, rlen, secs, ms = f.words(boff, 7)
            need(z0 == 0 and z1 == 0, "raw block at %d does not begin with two zeros" % boff)
            need(rid_ == bid, "raw block at %d has id %d, not %d" % (boff, rid_, bid))
            need(rows >= 0 and rlen >= 0, "raw block at %d with %d rows of %d" % (boff, rows, rlen))
            size = max(28 + rows * rlen, 32)
            need(size <= RAW_MAX, "raw block at %d of %d bytes" % (boff, size))
            data = f.raw(boff + 28, rows * rlen)
            pad = f.raw(boff + 28 + rows * rlen, size - 28 - rows * rlen)
            need(pad == b"\0" * len(pad), "raw block at %d has non-zero padding" % boff)
            blks.append("%d:%d:%d:%d:%d:%d:%s" % (bid, boff, rows, rlen, secs, ms, data.hex() or "-"))
        records.append("record %d %d %s" % (pos, when, " ".join(blks)))
        pos = prev
    need(len(records) == count, "chain holds %d snapshots, header counts %d" % (len(records), count))
    out.extend(reversed(records))
    out.append("ok %d" % count)


# ---- Catalog ----

def read_catalog(path, out):
    f = Bytes(path)
    need(len(f.data) == 60, "catalog of %d bytes" % len(f.data))
    need(f.raw(0, 8) == b"TSTORE2\0", "catalog id is not TSTORE2")
    w = f.words(8, 11)
    need(f.raw(52, 8) == b"\0" * 8, "reserved catalog bytes are not zero")
    need(w[9] == 60, "header size %d" % w[9])
    out.append("catalog " + " ".join(str(x) for x in w))
    out.append("ok")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out = []
    try:
        if argv[1] == "keyindex":
            read_keyindex(argv[2], out)
        elif argv[1] == "partition":
            read_partition(argv[2], out)
        elif argv[1] == "catalog":
            read_catalog(argv[2], out)
        elif argv[1] == "check":
            for path in argv[2:]:
                out.append("file " + path)
                sub = out
                try:
                    if path.endswith(".ndx"):
                        read_keyindex(path, sub)
                    elif path.endswith(".dat"):
                        read_partition(path, sub)
                    elif path.endswith(".cat"):
                        read_catalog(path, sub)
                    else:
                        raise Fault("unknown kind of file")
                except Fault as e:
                    raise Fault("%s: %s" % (path, e))
            out.append("ok")
        else:
            sys.stderr.write(__doc__)
            return 2
    except (Fault, OSError) as e:
        sys.stdout.write("\n".join(out) + ("\n" if out else ""))
        sys.stdout.write("error: %s\n" % e)
        return 1
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
