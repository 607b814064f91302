#!/usr/bin/env python3
"""Checks Linux programs are hardened as Debian builds its packages, read from the ELF file
the way Debian's hardening-check reads it:

- position-independent (an ELF shared object with the PIE flag), so it loads at a random place;
- full RELRO: a GNU_RELRO segment and BIND_NOW, so the relocations are read-only from the start;
- a stack protector: __stack_chk_fail imported;
- fortified C library calls: at least one __*_chk function imported.

    tests/release/hardening.py PROGRAM...
"""

import re
import subprocess
import sys


def readelf(*args):
    res = subprocess.run(["readelf", "-W", *args], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    if res.returncode != 0:
        raise SystemExit(f"readelf {' '.join(args)} failed: {res.stderr.strip()}")
    return res.stdout


def problems(header, segments, dynamic, symbols):
    """What is missing, from readelf's -h, -l, -d and --dyn-syms of one program."""
    found = []
    if not re.search(r"Type:\s+DYN\b", header) or not re.search(r"FLAGS_1\).*\bPIE\b", dynamic):
        found.append("not position-independent (no PIE)")
    if "GNU_RELRO" not in segments:
        found.append("no RELRO segment")
    if not (re.search(r"\(FLAGS\).*\bBIND_NOW\b", dynamic)
            or re.search(r"FLAGS_1\).*\bNOW\b", dynamic)):
        found.append("partial RELRO only (no BIND_NOW)")
    names = set(re.findall(r"\sUND\s+([^@\s]+)", symbols))
    if "__stack_chk_fail" not in names:
        found.append("no stack protector (__stack_chk_fail not imported)")
    fortified = sorted(n for n in names if re.fullmatch(r"__\w+_chk", n) and n != "__stack_chk_fail")
    if not fortified:
        found.append("no fortified call (no __*_chk imported: _FORTIFY_SOURCE off)")
    return found, fortified


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    failed = False
    for exe in sys.argv[1:]:
        found, fortified = problems(readelf("-h", exe), readelf("-l", exe), readelf("-d", exe),
                                    readelf("--dyn-syms", exe))
        for p in found:
            print(f"{exe}: {p}")
        failed = failed or bool(found)
        if not found:
            print(f"{exe}: PIE, full RELRO, stack protector, fortified: {', '.join(fortified)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
