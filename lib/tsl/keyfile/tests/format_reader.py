#!/usr/bin/env python3
"""Reads keyed files from the format's tables alone and checks what the engine wrote.

Usage: format_reader.py WRITER WORKDIR
       format_reader.py --check FILE LISTING   (one file against a listing of its records)
       format_reader.py --leaves FILE          (every entry that a leaf node still holds)
       format_reader.py --tree FILE            (the entries of tree 0, checked in order)
The last two print one entry a line: index, key (hex), record pointer, piece byte, data (hex).
"""
import os
import random
import struct
import subprocess
import sys

HEADER_AREA = 1024
NODE = 16384
AREA = 16366
SIGNATURE = {4: 86, 16: 65, 20: 76, 24: 73, 32: 68, 40: 65, 48: 84, 56: 49}
FIXED = {3: 4, 4: 2, 5: 4, 6: 4, 7: 8, 9: 6, 10: 2}


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def word(buf, off):
    return struct.unpack_from('<i', buf, off)[0]


def header(raw):
    h = {name: word(raw, off) for name, off in [
        ('upd', 0), ('order', 8), ('root0', 12), ('levels0', 28), ('hwm', 36), ('nextrec', 44),
        ('present', 52), ('freehead', 60), ('freerecs', 64), ('users', 68), ('custlen', 72),
        ('loghead', 344), ('kepthead', 348)]}
    h['types'] = list(raw[192:213])
    h['treemap'] = list(raw[220:240])
    h['treelevels'] = list(raw[242:262])
    h['treeroots'] = list(struct.unpack_from('<20i', raw, 264))
    for off, v in SIGNATURE.items():
        check(word(raw, off) == v, 'signature word at %d' % off)
    return h


def key_len(ktype, buf, at, avail):
    if ktype in (0, 1):
        end = buf.index(0, at, at + avail)
        return end - at + 1
    if ktype in (2, 8) or 16 <= ktype <= 20:
        return buf[at] + 1
    return FIXED[ktype]


def order_key(ktype, value):
    """A Python value whose ordering is the key type's ordering."""
    if ktype == 0:
        return value[:-1]
    if ktype == 1:
        return bytes(c + 32 if 65 <= c <= 90 else c for c in value[:-1])
    if ktype in (2,) or 16 <= ktype <= 20:
        return value[1:1 + value[0]]
    fmt = {3: '<i', 5: '<i', 4: '<h', 10: '<H', 6: '<f', 7: '<d'}.get(ktype)
    if fmt:
        return struct.unpack(fmt, value)[0]
    return value


class KeyedFile:
    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        self.h = header(self.data[:352])

    def node(self, n):
        check(0 <= n < self.h['present'], 'node %d outside the file' % n)
        base = HEADER_AREA + n * NODE
        raw = self.data[base:base + NODE]
        check(len(raw) == NODE, 'short node %d' % n)
        left, right, prev = struct.unpack_from('<iii', raw, 0)
        level, count, free = struct.unpack_from('<hHh', raw, 12)
        entries = []
        at = 18
        for _ in range(count):
            size = raw[at] + 1
            entries.append(raw[at:at + size])
            at += size
        check(at - 18 == AREA - free, 'free bytes of node %d' % n)
        check(all(b == 0 for b in raw[at:]), 'unused bytes of node %d are not zero' % n)
        return dict(left=left, right=right, prev=prev, level=level, entries=entries)

    def leaves(self, root, levels):
        n = root
        for level in range(levels - 1, 0, -1):
            node = self.node(n)
            check(node['level'] == level, 'level of node %d' % n)
            n = node['left']
        prev = -1
        while n != -1:
            node = self.node(n)
            check(node['level'] == 0, 'leaf %d level' % n)
            check(node['prev'] == prev, 'left link of leaf %d' % n)
            yield n, node
            prev = n
            n = node['right']

    def entries(self):
        types = self.h['types']
        for _, node in self.leaves(self.h['root0'], self.h['levels0']):
            for e in node['entries']:
                index, piece = e[1], e[2]
                recptr = struct.unpack_from('<i', e, 3)[0]
                k = key_len(types[index] & 31, e, 7, len(e) - 7)
                yield index, bytes(e[7:7 + k]), recptr, piece, bytes(e[7 + k:])


def check_new(path):
    size = os.path.getsize(path)
    check(size == 1024 + 3 * 16384, 'new file size %d' % size)
    kf = KeyedFile(path)
    h = kf.h
    want = dict(upd=1, order=1, root0=0, levels0=1, hwm=1, nextrec=1, present=3, freehead=-1,
                freerecs=0, users=0, custlen=0, loghead=-1, kepthead=-1)
    for name, v in want.items():
        check(h[name] == v, 'new header %s is %d, not %d' % (name, h[name], v))
    check(h['types'][1:5] == [3, 0, 2, 1] and h['types'][20] == 2, 'key type bytes %s' % h['types'])
    check(all(t == 0 for t in h['types'][5:20]), 'unlisted key types')
    check(all(b == 0 for b in kf.data[352:1024]), 'header area beyond the header is not zero')
    root = kf.node(0)
    check((root['left'], root['right'], root['prev'], root['level'], root['entries']) == (0, -1, -1, 0, []),
          'node 0 is not an empty leaf')
    check(all(b == 0 for b in kf.data[1024 + NODE:]), 'nodes 1 and 2 are not zero')


def check_ops(path, listing, min_levels=2):
    kf = KeyedFile(path)
    h = kf.h
    check(os.path.getsize(path) == 1024 + h['present'] * NODE, 'file size and nodes present')
    check(h['hwm'] <= h['present'], 'high-water mark beyond the file')
    check(h['levels0'] >= min_levels, 'expected a tree of several levels, got %d' % h['levels0'])
    types = h['types']
    records = {}
    last = None
    run = None
    for index, key, recptr, piece, data in kf.entries():
        kt = types[index] & 31
        check(len(data) <= 244 - len(key), 'piece data too long')
        sort = (index, order_key(kt, key), recptr, piece & 0x7f)
        check(last is None or sort > last, 'entries out of order: %r after %r' % (sort, last))
        last = sort
        ident = (index, key, recptr)
        if piece & 0x7f == 0:
            check(run is None, 'record before %r is missing its last piece' % (ident,))
            run = [ident, 0, bytearray()]
        else:
            check(run is not None and run[0] == ident and run[1] + 1 == piece & 0x7f, 'broken pieces at %r' % (ident,))
            run[1] = piece & 0x7f
        run[2] += data
        if piece & 0x80:
            shown = key[:-1] if kt in (0, 1) else key
            records[(index, shown.hex() or '-', recptr)] = run[2].hex() or '-'
            run = None
    check(run is None, 'last record is missing its last piece')
    expect = {}
    with open(listing) as f:
        for line in f:
            ix, k, r, d = line.split()
            expect[(int(ix), k, int(r))] = d
    check(len(records) == len(expect), 'file holds %d records, expected %d' % (len(records), len(expect)))
    for ident, d in expect.items():
        check(records.get(ident) == d, 'record %r differs' % (ident,))
    return len(records), h['levels0']


def surviving_entries(path):
    """Entries of every node whose level says leaf, node by node until the file ends; in
    each node up to the first entry that cannot be read. Index 16 is scratch."""
    with open(path, 'rb') as f:
        data = f.read()
    types = list(data[192:213])
    out = set()
    n = 0
    while HEADER_AREA + (n + 1) * NODE <= len(data):
        raw = data[HEADER_AREA + n * NODE:HEADER_AREA + (n + 1) * NODE]
        n += 1
        level, count, free = struct.unpack_from('<hHh', raw, 12)
        if level != 0 or free < 0 or free > AREA:
            continue
        end = 18 + AREA - free
        at = 18
        for _ in range(count):
            if at >= end or at + raw[at] + 1 > end:
                break
            e = raw[at:at + raw[at] + 1]
            if e[0] < 6 or not 1 <= e[1] <= 20:
                break
            try:
                k = key_len(types[e[1]] & 31, e, 7, len(e) - 7)
            except (ValueError, KeyError):
                break
            if k > len(e) - 7:
                break
            if e[1] != 16:
                out.add(line_of(e, k))
            at += len(e)
    return sorted(out)


def line_of(e, k):
    recptr = struct.unpack_from('<i', e, 3)[0]
    return '%d %s %d %d %s' % (e[1], bytes(e[7:7 + k]).hex() or '-', recptr, e[2], bytes(e[7 + k:]).hex() or '-')


def tree_entries(path):
    kf = KeyedFile(path)
    types = kf.h['types']
    last = None
    out = []
    for _, node in kf.leaves(kf.h['root0'], kf.h['levels0']):
        for e in node['entries']:
            kt = types[e[1]] & 31
            k = key_len(kt, e, 7, len(e) - 7)
            sort = (e[1], order_key(kt, bytes(e[7:7 + k])), struct.unpack_from('<i', e, 3)[0], e[2] & 0x7f)
            check(last is None or sort > last, 'entries out of order: %r after %r' % (sort, last))
            last = sort
            out.append(line_of(e, k))
    return out


def main():
    if len(sys.argv) == 3 and sys.argv[1] in ('--leaves', '--tree'):
        try:
            lines = surviving_entries(sys.argv[2]) if sys.argv[1] == '--leaves' else tree_entries(sys.argv[2])
        except Failure as f:
            print('FAILED: %s' % f)
            return 1
        for line in lines:
            print(line)
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == '--check':
        try:
            n, levels = check_ops(sys.argv[2], sys.argv[3], min_levels=1)
        except Failure as f:
            print('FAILED: %s' % f)
            return 1
        print('ok: %d records in a tree of %d levels' % (n, levels))
        return 0
    writer, work = sys.argv[1], sys.argv[2]
    seed = int(os.environ.get('KF_SEED', random.randrange(1 << 31)))
    print('seed %d (rerun with KF_SEED=%d)' % (seed, seed))
    subprocess.run([writer, work, str(seed)], check=True)
    try:
        check_new(os.path.join(work, 'new.kf'))
        n, levels = check_ops(os.path.join(work, 'ops.kf'), os.path.join(work, 'ops.txt'))
    except Failure as f:
        print('FAILED: %s' % f)
        return 1
    print('ok: new file; %d records in a tree of %d levels' % (n, levels))
    return 0


if __name__ == '__main__':
    sys.exit(main())
