#!/usr/bin/env python3
"""Writes a Windows icon file holding one PNG as it is (an entry Windows reads since Vista):
the program's icon for a game that gives tolvar_game() a PNG and no .ico.

    ico.py icon.png icon.ico
"""

import struct
import sys


def ico_of_png(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    w, h = struct.unpack(">II", png[16:24])
    if not (1 <= w <= 256 and 1 <= h <= 256):
        raise ValueError(f"{w}x{h}: an icon is 1 to 256 pixels a side")
    # In the directory 0 stands for 256.
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(png), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + png


def main():
    if len(sys.argv) != 3:
        print("usage: ico.py icon.png icon.ico", file=sys.stderr)
        return 1
    try:
        with open(sys.argv[1], "rb") as f:
            ico = ico_of_png(f.read())
    except (OSError, ValueError) as e:
        print(f"ico.py: {sys.argv[1]}: {e}", file=sys.stderr)
        return 1
    with open(sys.argv[2], "wb") as f:
        f.write(ico)
    return 0


if __name__ == "__main__":
    sys.exit(main())
