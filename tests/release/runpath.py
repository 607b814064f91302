#!/usr/bin/env python3
"""Checks the run-time search paths (RPATH, RUNPATH) of ELF programs and libraries: no empty
entry (the loader reads one as the working directory, where a planted library would be
loaded), no relative one (the same, from another folder), none of the working directory's
"."; $ORIGIN-based and absolute entries pass.

    tests/release/runpath.py FILE...
"""

import re
import subprocess
import sys


def problems(path_list):
    """What is wrong with one RPATH or RUNPATH value."""
    entries = path_list.split(":")
    found = []
    empty = entries.count("")
    if empty:
        found.append(f"[{path_list}]: {empty} of its {len(entries)} entries empty (the working "
                     "directory)")
    for i, entry in enumerate(entries):
        if entry == "":
            continue
        if not (entry.startswith("/") or entry.startswith("$ORIGIN")
                  or entry.startswith("${ORIGIN}")):
            found.append(f"[{path_list}]: entry {i + 1} {entry!r} is relative to the working "
                         "directory")
    return found


def search_paths(readelf, path):
    res = subprocess.run([readelf, "-d", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    if res.returncode != 0:
        raise SystemExit(f"readelf -d {path} failed: {res.stderr.strip()}")
    if "(NEEDED)" not in res.stdout:
        raise SystemExit(f"{path}: no dynamic section with NEEDED entries read")
    return re.findall(r"\((RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", res.stdout)


def main():
    readelf = "readelf"
    failed = False
    for path in sys.argv[1:]:
        found = [f"{kind} {p}" for kind, value in search_paths(readelf, path)
                 for p in problems(value)]
        for p in found:
            print(f"{path}: {p}")
        failed = failed or bool(found)
        if not found:
            print(f"{path}: search paths {search_paths(readelf, path) or 'none'}")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    sys.exit(main())
