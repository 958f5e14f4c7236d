#!/usr/bin/env python3
"""Writes the small metafile fixtures: a placeable WMF and an EMF, each a
200 x 100 picture holding one filled rectangle, built record by record."""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)


def wmf(path, colour):
    r, g, b = colour
    records = b""
    def rec(function, *words, raw=b""):
        body = struct.pack("<%dh" % len(words), *words) + raw
        return struct.pack("<IH", 3 + len(body) // 2, function) + body
    records += rec(0x020B, 0, 0)          # SETWINDOWORG y, x
    records += rec(0x020C, 100, 200)      # SETWINDOWEXT h, w
    records += rec(0x02FC, raw=struct.pack("<HBBBBH", 0, r, g, b, 0, 0))  # CREATEBRUSHINDIRECT solid
    records += rec(0x012D, 0)             # SELECTOBJECT
    records += rec(0x041B, 90, 190, 10, 10)  # RECTANGLE bottom, right, top, left
    records += rec(0x0000)                # EOF
    max_record = 7
    size_words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, 1, max_record, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 200, 100, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable[:20]):
        checksum ^= word
    placeable += struct.pack("<H", checksum)
    path.write_bytes(placeable + header + records)


def emf(path, colour):
    r, g, b = colour
    body = b""
    body += struct.pack("<IIIIIII", 39, 24, 1, 0, r | g << 8 | b << 16, 0, 0)[:24]  # CREATEBRUSHINDIRECT
    body += struct.pack("<III", 37, 12, 1)                                          # SELECTOBJECT
    body += struct.pack("<IIiiii", 43, 24, 10, 10, 189, 89)                         # RECTANGLE
    body += struct.pack("<IIIII", 14, 20, 0, 16, 20)                                 # EOF
    records = 5
    total = 88 + len(body)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, 0, 0, 199, 99,
                         0, 0, 5291, 2645,  # frame in 0.01 mm at 96 dpi
                         0x464D4520, 0x10000, total, records, 2, 0, 0, 0, 0,
                         1024, 768, 271, 203)
    path.write_bytes(header + body)


wmf(out / "picture.wmf", (0, 160, 0))
emf(out / "picture.emf", (0, 0, 200))
