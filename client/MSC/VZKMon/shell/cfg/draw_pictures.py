#!/usr/bin/env python3
"""Draws the console's own pictures and keeps them as BLOB blocks of its configuration texts.

The Windows toolbar's buttons are 16 x 15 BMP files under toolbars/bitmaps and the monitor
windows' icons 32 x 32 ICO files (4 bits, with their mask) under Windows/Icons, both of
vzkccom.txt. Each picture is drawn here from a small character map, so a change of a
picture is a change of this file and of the texts, made by running it. It also writes the
VUV copy of the NUV window and toolbar definitions of vzkcnuv.txt, which serve both types.

  draw_pictures.py            rewrites the parts between the PICTURES and VUV markers
  draw_pictures.py --check    fails when a text's parts differ from what it writes
"""
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent

# The 16 colours of the pictures, as the 4-bit icons' palette (B, G, R).
PALETTE = {
    '.': (0x00, 0x00, 0x00),  # transparent where the mask says so
    'k': (0x00, 0x00, 0x00),  # black
    'w': (0xFF, 0xFF, 0xFF),  # white
    'g': (0x80, 0x80, 0x80),  # grey
    'l': (0xC0, 0xC0, 0xC0),  # light grey
    'r': (0x20, 0x20, 0xD0),  # red
    'G': (0x40, 0xA0, 0x20),  # green
    'b': (0xC0, 0x50, 0x10),  # blue
    'y': (0x20, 0xC8, 0xF0),  # yellow
    'c': (0xB0, 0xA0, 0x20),  # teal
    'o': (0x10, 0x80, 0xF0),  # orange
    'p': (0x90, 0x30, 0x90),  # purple
    'n': (0x40, 0x40, 0x40),  # dark grey
    'd': (0x80, 0x30, 0x00),  # dark blue
    'e': (0x20, 0x70, 0x20),  # dark green
    's': (0xE0, 0xE0, 0xE0),  # pale grey
}
INDEX = {ch: i for i, ch in enumerate(PALETTE)}

# 16 x 16 maps; the toolbar buttons use the first 15 rows, the icons double every pixel.
MAPS = {
    # A list of lines: the processes.
    'PROCESSES': [
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbbbbbbbbbbbk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwGGwnnnnnnnwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwGGwnnnnnwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwrrwnnnnnnwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwGGwnnnnwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    ],
    # A processor chip with a rising line.
    'CPU': [
        "................",
        "..k.k.k.k.k.k...",
        ".kkkkkkkkkkkkk..",
        "kkwwwwwwwwwwwkk.",
        ".kwwwwwwwwwwrk..",
        "kkwwwwwwwwwrwkk.",
        ".kwwwwwwwwrwwk..",
        "kkwwrwwwwrwwwkk.",
        ".kwrwrwwrwwwwk..",
        "kkrwwwrrwwwwwkk.",
        ".kwwwwwwwwwwwk..",
        "kkwwwwwwwwwwwkk.",
        ".kkkkkkkkkkkkk..",
        "..k.k.k.k.k.k...",
        "................",
        "................",
    ],
    # A memory module.
    'MEMORY': [
        "................",
        "................",
        "................",
        "kkkkkkkkkkkkkkkk",
        "keeeeeeeeeeeeeek",
        "keknkeknkeknkeek",
        "keknkeknkeknkeek",
        "keknkeknkeknkeek",
        "keeeeeeeeeeeeeek",
        "keeeeeeeeeeeeeek",
        "kkkkkkkkkkkkkkkk",
        ".y.y.y.y.y.y.y..",
        ".y.y.y.y.y.y.y..",
        "................",
        "................",
        "................",
    ],
    # A disk drive with its light.
    'DISKS': [
        "................",
        "................",
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kggggggggggggk.",
        ".kgssssssssssgk.",
        ".kggggggggggggk.",
        ".kggggggggggGgk.",
        ".kggggggggggggk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
        "................",
        "................",
    ],
    # A folder with a bar of its use.
    'FILESYSTEMS': [
        "................",
        "................",
        ".kkkkk..........",
        "kyyyyyk.........",
        "kkkkkkkkkkkkkkk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kkkkkkkkkkkkkkk.",
        "................",
        "kkkkkkkkkkkkkkk.",
        "krrrrrrrrrGGGGk.",
        "kkkkkkkkkkkkkkk.",
        "................",
        "................",
        "................",
    ],
    # One process: a window with a gear-like mark.
    'PROCESS': [
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbbbbbbbbbbbk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwkkkkwwwwk.",
        ".kwwwkooookwwwk.",
        ".kwwwkokkokwwwk.",
        ".kwwwkokkokwwwk.",
        ".kwwwkooookwwwk.",
        ".kwwwwkkkkwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    ],
    # Boxes under their parent: the process tree.
    'TREE': [
        "................",
        "kkkkkk..........",
        "kyyyyk..........",
        "kkkkkk..........",
        "..k.............",
        "..k.....kkkkkk..",
        "..kkkkkkkyyyyk..",
        "..k.....kkkkkk..",
        "..k.............",
        "..k.....kkkkkk..",
        "..kkkkkkkyyyyk..",
        "........kkkkkk..",
        "................",
        "................",
        "................",
        "................",
    ],
    # A form of memory figures: headings over values.
    'MEMFORM': [
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbbbbbbbbbbbk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwnnnwkkkkkkwk.",
        ".kwwwwwkeeeekwk.",
        ".kwwwwwkkkkkkwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwnnnwkkkkkkwk.",
        ".kwwwwwkeeeekwk.",
        ".kwwwwwkkkkkkwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    ],
    # A page of lines with its corner turned: a log file.
    'LOG': [
        "................",
        "..kkkkkkkkk.....",
        "..kwwwwwwwkk....",
        "..kwnnnnnwkwk...",
        "..kwwwwwwwkkkk..",
        "..kwnnnnnnnnwk..",
        "..kwwwwwwwwwwk..",
        "..kwnnnnnnnwwk..",
        "..kwwwwwwwwwwk..",
        "..kwrrrrrrrrwk..",
        "..kwwwwwwwwwwk..",
        "..kwnnnnnnwwwk..",
        "..kwwwwwwwwwwk..",
        "..kkkkkkkkkkkk..",
        "................",
        "................",
    ],
    # Bars of a graph: a graph window without an icon of its own.
    'GRAPHS': [
        "................",
        "kk..............",
        "k...........rr..",
        "k...........rr..",
        "k.......bb..rr..",
        "k.......bb..rr..",
        "k.......bb..rr..",
        "k...GG..bb..rr..",
        "k...GG..bb..rr..",
        "k...GG..bb..rr..",
        "k...GG..bb..rr..",
        "k...GG..bb..rr..",
        "kkkkkkkkkkkkkkkk",
        "k...............",
        "................",
        "................",
    ],
    # A default: a blank window.
    'DEFAULT': [
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kddddddddddddk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    ],
}

# Transparent pixels of a toolbar button take the toolbar's face colour, which the console
# leaves out when it shows them: a picture's own pixels are never light grey.
FACE = (0xC0, 0xC0, 0xC0)


def bmp(name):
    """A 16 x 15 24-bit BMP file of the map's first 15 rows."""
    rows = MAPS[name][:15]
    w, h = 16, 15
    stride = w * 3  # 48: a multiple of 4
    pixels = bytearray()
    for row in reversed(rows):
        for ch in row:
            pixels += bytes(FACE if ch == '.' else PALETTE[ch])
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0)
    offset = 14 + len(info)
    head = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return head + info + bytes(pixels)


def ico(name):
    """A 32 x 32 4-bit ICO file, every pixel of the map doubled, with its mask."""
    rows = [''.join(ch * 2 for ch in r) for r in MAPS[name] for _ in (0, 1)]
    side = 32
    palette = b''.join(bytes(PALETTE[ch]) + b'\0' for ch in PALETTE)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        for x in range(0, side, 2):
            colour.append(INDEX[row[x]] << 4 | INDEX[row[x + 1]])
        bits = 0
        for x in range(side):
            bits = bits << 1 | (1 if row[x] == '.' else 0)
        mask += bits.to_bytes(4, 'big')
    info = struct.pack('<IiiHHIIiiII', 40, side, side * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    image = info + palette + bytes(colour) + bytes(mask)
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', side, side, 16, 0, 1, 4, len(image), 6 + 16)
    return head + entry + image


def block(parent, entry, data):
    """The BLOB block of the loader, as the unload writes it (without blanks at line ends)."""
    out = [f"{parent},{entry},BLOB,-BLOBDATA FORMAT=HEX SIZE={len(data)}", "BLOBDATA", "BEGIN"]
    line = []
    for i, b in enumerate(data):
        line.append("0X00" if b == 0 else f"0X{b:02X}")
        if len(line) == 8 or i == len(data) - 1:
            out.append("\t" + ",  ".join(line) + ("," if i != len(data) - 1 else ""))
            line = []
    out.append("END")
    return "\n".join(out) + "\n"


# The pictures of each text.
TEXTS = {
    'vzkccom.txt': [('toolbars/bitmaps', n + '.BMP', bmp(n)) for n in
                    ('PROCESSES', 'CPU', 'MEMORY', 'DISKS', 'FILESYSTEMS', 'DEFAULT', 'TREE', 'MEMFORM', 'LOG')] +
                   [('Windows/Icons', n + '.ICO', ico(n)) for n in
                    ('PROCESSES', 'CPU', 'MEMORY', 'DISKS', 'FILESYSTEMS', 'PROCESS', 'GRAPHS', 'DEFAULT', 'TREE',
                     'MEMFORM', 'LOG')],
    'vzkcnuv.txt': [],
}
BEGIN = "; PICTURES BEGIN: drawn by draw_pictures.py, do not edit by hand\n"
END = "; PICTURES END\n"


VUV_BEGIN = "; VUV BEGIN: copied from the NUV definitions by draw_pictures.py, do not edit by hand\n"
VUV_END = "; VUV END\n"
NUV_BEGIN = "; NUV BEGIN\n"
NUV_END = "; NUV END\n"


def replaced(text, begin, end, part):
    start = text.index(begin) + len(begin)
    stop = text.index(end, start)
    return text[:start] + part + text[stop:]


def with_parts(text, pictures):
    if BEGIN in text:
        text = replaced(text, BEGIN, END, "".join(block(*p) for p in pictures))
    if NUV_BEGIN in text:
        nuv = text[text.index(NUV_BEGIN) + len(NUV_BEGIN):text.index(NUV_END)]
        vuv = "".join(line.replace("Windows/NUV/", "Windows/VUV/", 1).replace("Toolbars/NUV/", "Toolbars/VUV/", 1)
                      for line in nuv.splitlines(keepends=True) if not line.startswith(";"))
        text = replaced(text, VUV_BEGIN, VUV_END, vuv)
    return text


def main():
    check = sys.argv[1:] == ['--check']
    failed = False
    for file, pictures in TEXTS.items():
        path = HERE / file
        text = path.read_text()
        drawn = with_parts(text, pictures)
        if drawn == text:
            continue
        if check:
            print(f"{path}: its generated parts differ from what draw_pictures.py writes", file=sys.stderr)
            failed = True
        else:
            path.write_text(drawn)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
