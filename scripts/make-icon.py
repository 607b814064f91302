#!/usr/bin/env python3
"""Writes tolvar's icon files from the art in game/TolvarIcon.cpp, the one place it is drawn:
assets/icon/tolvar.png (the art at its own size) and assets/icon/tolvar.ico (the .exe's
icon: the art enlarged by whole numbers, nearest neighbour, to 16, 32, 48, 64 and 256).
tests/unit/assets/icon_files.py checks the files against the art.

    scripts/make-icon.py          # from the repository root
"""

import os
import re
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "game", "TolvarIcon.cpp")
PNG = os.path.join(ROOT, "assets", "icon", "tolvar.png")
ICO = os.path.join(ROOT, "assets", "icon", "tolvar.ico")
ICO_SIDES = (16, 32, 48, 64, 256)
# Past 64 the entry is a PNG, as Windows reads it; smaller ones are the classic bitmap with
# its AND mask, which every reader takes.
ICO_PNG_FROM = 256


def read_art(path=SOURCE):
    """(side, pixels): the art's 0xAARRGGBB values row by row, from the C++ tables."""
    text = open(path, encoding="utf-8").read()
    art = re.search(r"kArt = \{(.*?)\};", text, re.S).group(1)
    rows = re.findall(r'"([^"]*)"', art)
    palette = dict((c, int(v, 16)) for c, v in
                   re.findall(r"\{'(.)', 0x([0-9a-fA-F]{8})\}", text))
    side = len(rows)
    if any(len(r) != side for r in rows):
        raise SystemExit(f"{path}: the art is not {side} x {side}")
    return side, [palette[c] for r in rows for c in r]


def enlarged(side, pixels, k):
    return [pixels[(y // k) * side + x // k] for y in range(side * k) for x in range(side * k)]


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode_png(side, pixels):
    raw = bytearray()
    for y in range(side):
        raw.append(0)  # no filter
        for p in pixels[y * side:(y + 1) * side]:
            raw += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24))
    ihdr = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", zlib.compress(raw, 9))
            + _chunk(b"IEND", b""))


def encode_dib(side, pixels):
    """An icon entry as a bitmap: the header (height doubled for the mask), BGRA rows bottom
    up, then the AND mask (1 = transparent), its rows padded to 32 bits."""
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    stride = (side + 31) // 32 * 4
    for y in reversed(range(side)):
        row = pixels[y * side:(y + 1) * side]
        for p in row:
            colour += struct.pack("<I", p)  # little-endian 0xAARRGGBB is B, G, R, A
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p >> 24 == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + mask


def encode_ico(side, pixels):
    images = []
    for size in ICO_SIDES:
        big = enlarged(side, pixels, size // side)
        images.append((size, encode_png(size, big) if size >= ICO_PNG_FROM
                       else encode_dib(size, big)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    side, pixels = read_art()
    if any(size % side for size in ICO_SIDES):
        raise SystemExit(f"the art's side {side} does not divide every icon size {ICO_SIDES}")
    with open(PNG, "wb") as f:
        f.write(encode_png(side, pixels))
    with open(ICO, "wb") as f:
        f.write(encode_ico(side, pixels))
    print(f"wrote {os.path.relpath(PNG, ROOT)} ({side} x {side}) and "
          f"{os.path.relpath(ICO, ROOT)} ({', '.join(map(str, ICO_SIDES))})")


if __name__ == "__main__":
    sys.exit(main())
