#!/usr/bin/env python3
"""Checks a Windows program's resources, read from its PE file: the icon Explorer shows (the
first icon group) holds every image of the .ico it was built from, byte for byte, and the
version resource gives the project's version, in its fixed part and as text.

    tests/windows/resources.py --ico assets/icon/tolvar.ico --version 0.3.0 tolvar.exe
"""

import argparse
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class Failed(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failed(message)


def resources(pe):
    """{type: {id: bytes}} of a PE file's resource tree (first language of each)."""
    check(pe[:2] == b"MZ", "not a Windows program (no MZ header)")
    at = struct.unpack_from("<I", pe, 0x3C)[0]
    check(pe[at:at + 4] == b"PE\0\0", "no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", pe, at + 6)
    optional = at + 24
    check(struct.unpack_from("<H", pe, optional)[0] == 0x20B, "not a PE32+ (64-bit) program")
    rsrc_rva, rsrc_size = struct.unpack_from("<II", pe, optional + 112 + 2 * 8)
    check(rsrc_rva and rsrc_size, "the program holds no resources")
    table = []
    for i in range(sections):
        _, vsize, vaddr, raw_size, raw_at = struct.unpack_from("<8sIIII", pe,
                                                               optional + optional_size + 40 * i)
        table.append((vaddr, max(vsize, raw_size), raw_at))

    def offset(rva):
        for vaddr, size, raw_at in table:
            if vaddr <= rva < vaddr + size:
                return raw_at + rva - vaddr
        raise Failed(f"address {rva:#x} lies in no section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<12xHH", pe, base + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", pe, base + directory + 16 + 8 * i)
            yield name, target

    tree = {}
    for kind, types in entries(0):
        check(types & 0x80000000, "a resource type without a directory")
        for name, langs in entries(types & 0x7FFFFFFF):
            if name & 0x80000000:
                continue  # named resources: the program has none it needs
            check(langs & 0x80000000, "a resource without a language directory")
            _, leaf = next(entries(langs & 0x7FFFFFFF))
            data_rva, size = struct.unpack_from("<II", pe, base + leaf)
            at = offset(data_rva)
            tree.setdefault(kind, {})[name] = pe[at:at + size]
    return tree


def ico_images(ico):
    """[(width, height, bit count, bytes)] of a .ico file, in its order."""
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    check(kind == 1, "the .ico is not an icon file")
    images = []
    for i in range(count):
        w, h, _, _, _, bits, size, at = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((w, h, bits, ico[at:at + size]))
    return images


def check_icon(tree, ico):
    groups = tree.get(RT_GROUP_ICON, {})
    check(groups, "no icon group: Explorer shows a generic program icon")
    group = groups[min(groups)]  # the first one is the program's icon
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1, f"the icon group's type is {kind}")
    want = ico_images(ico)
    check(count == len(want), f"the icon group holds {count} images, the .ico {len(want)}")
    icons = tree.get(RT_ICON, {})
    for i, (w, h, bits, data) in enumerate(want):
        gw, gh, _, _, _, gbits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        side = w or 256
        check((gw, gh, gbits, size) == (w, h, bits, len(data)),
              f"group entry {i}: {gw} x {gh}, {gbits} bits, {size} bytes; the .ico's "
              f"{side} x {side} image: {bits} bits, {len(data)} bytes")
        check(icons.get(ident) == data,
              f"icon {ident} (the {side} x {side} image) is not the .ico's, byte for byte")
    return [w or 256 for w, _, _, _ in want]


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def string_value(block, key):
    """The text of a StringFileInfo value: after its key, padded to 32 bits."""
    at = block.find(utf16(key))
    check(at >= 0, f"the version resource has no {key}")
    start = at + len(utf16(key))
    start += (-start) % 4
    end = start
    while block[end:end + 2] != b"\0\0":
        end += 2
    return block[start:end].decode("utf-16-le")


def check_version(tree, version):
    versions = tree.get(RT_VERSION, {})
    check(len(versions) == 1, f"{len(versions)} version resources, want 1")
    block = next(iter(versions.values()))
    check(utf16("VS_VERSION_INFO") in block[:64], "the version resource is no VS_VERSION_INFO")
    at = block.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, "the version resource has no fixed part")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", block, at + 8)
    parts = [int(p) for p in version.split(".")] + [0] * 4
    want_ms, want_ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    for name, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        got = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
        check((ms, ls) == (want_ms, want_ls), f"the {name} version is {got}, want {version}")
    for key in ("FileVersion", "ProductVersion"):
        got = string_value(block, key)
        check(got == version, f"{key} is {got!r}, want {version!r}")
    check(string_value(block, "OriginalFilename") == "tolvar.exe", "OriginalFilename")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ico", required=True, help="the .ico the program's icon was built from")
    ap.add_argument("--version", required=True, help="the project's version, e.g. 0.3.0")
    ap.add_argument("exe")
    args = ap.parse_args()
    try:
        with open(args.exe, "rb") as f:
            tree = resources(f.read())
        with open(args.ico, "rb") as f:
            sides = check_icon(tree, f.read())
        check_version(tree, args.version)
    except (Failed, struct.error, StopIteration) as e:
        print(f"FAILED: {args.exe}: {e or type(e).__name__}", file=sys.stderr)
        return 1
    print(f"{args.exe}: icon group of {len(sides)} images ({', '.join(map(str, sides))}) as in "
          f"{args.ico}; version {args.version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
