#!/usr/bin/env python3
"""tolvar's icon files agree: every image of assets/icon/tolvar.ico (the .exe's icon) is
assets/icon/tolvar.png enlarged by a whole number, pixel for pixel, at the sizes Windows asks
for, and each bitmap entry's AND mask marks exactly the transparent pixels. (The unit test
IconFile.TheShippedPngIsTheBuiltInArt holds the PNG to the art built into the program.)

    tests/unit/assets/icon_files.py [--png P] [--ico I]
"""

import argparse
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from pixels import decode_png as decode_png_pixels  # noqa: E402  the suite's image reader
WANTED_SIDES = {16, 32, 48, 256}


class Failed(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failed(message)


def decode_png(data, what):
    """(side, pixels as 0xAARRGGBB) of a square PNG."""
    try:
        w, h, pixels = decode_png_pixels(data)
    except ValueError as e:
        raise Failed(f"{what}: {e}") from None
    check(w == h, f"{what}: {w} x {h}, not square")
    return w, pixels


def decode_dib(data, side, what):
    """pixels of a 32-bit icon bitmap entry (header, BGRA rows bottom up, AND mask), after
    checking that the mask marks exactly the pixels of alpha 0."""
    size, w, h, planes, bits, compression = struct.unpack("<IiiHHI", data[:20])
    check(size == 40 and w == side and h == 2 * side and bits == 32 and compression == 0,
          f"{what}: header {size}, {w} x {h}, {bits} bits, compression {compression}")
    colour = data[40:40 + 4 * side * side]
    mask = data[40 + 4 * side * side:]
    stride = (side + 31) // 32 * 4
    check(len(mask) == stride * side, f"{what}: AND mask of {len(mask)} bytes, "
          f"want {stride * side}")
    pixels = [0] * (side * side)
    for row in range(side):
        y = side - 1 - row
        for x in range(side):
            p = struct.unpack("<I", colour[4 * (row * side + x):4 * (row * side + x + 1)])[0]
            transparent = bool(mask[row * stride + x // 8] & (0x80 >> (x % 8)))
            check(transparent == (p >> 24 == 0),
                  f"{what}: the AND mask at ({x}, {y}) says {transparent}, alpha {p >> 24}")
            pixels[y * side + x] = p
    return pixels


def icon_entries(data):
    """[(side, bytes)] of a .ico file."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    check(reserved == 0 and kind == 1 and count > 0, f"not an icon file ({kind}, {count})")
    entries = []
    for i in range(count):
        w, h, _, _, planes, bits, length, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        check(w == h and bits == 32, f"entry {i}: {w} x {h}, {bits} bits")
        check(offset + length <= len(data), f"entry {i} runs past the file's end")
        entries.append((w or 256, data[offset:offset + length]))
    return entries


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--png", default=os.path.join(ROOT, "assets", "icon", "tolvar.png"))
    ap.add_argument("--ico", default=os.path.join(ROOT, "assets", "icon", "tolvar.ico"))
    args = ap.parse_args()
    try:
        side, art = decode_png(open(args.png, "rb").read(), args.png)
        entries = icon_entries(open(args.ico, "rb").read())
        sides = [s for s, _ in entries]
        check(WANTED_SIDES <= set(sides), f"{args.ico}: sides {sides}, want {sorted(WANTED_SIDES)}")
        check(len(set(sides)) == len(sides), f"{args.ico}: a side twice in {sides}")
        for entry_side, data in entries:
            what = f"{args.ico}, {entry_side} x {entry_side}"
            check(entry_side % side == 0, f"{what}: not a whole multiple of the PNG's {side}")
            if data[:8] == b"\x89PNG\r\n\x1a\n":
                got_side, pixels = decode_png(data, what)
                check(got_side == entry_side, f"{what}: its PNG is {got_side} a side")
            else:
                pixels = decode_dib(data, entry_side, what)
            k = entry_side // side
            for y in range(entry_side):
                for x in range(entry_side):
                    want = art[(y // k) * side + x // k]
                    check(pixels[y * entry_side + x] == want,
                          f"{what}: pixel ({x}, {y}) is {pixels[y * entry_side + x]:08x}, "
                          f"the PNG's ({x // k}, {y // k}) is {want:08x}")
        print(f"{args.ico}: {len(entries)} images ({', '.join(map(str, sides))}), each the "
              f"{side} x {side} PNG enlarged whole")
    except Failed as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
