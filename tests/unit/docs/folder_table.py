#!/usr/bin/env python3
"""The folder table of docs/contributing.md ("## Layout") against the tree: it names every
folder of the repository's top level and every folder directly under app/, audio/, game/,
window/ and tests/, and every folder it names exists. Folders are the tracked ones (git
ls-files), so build trees and caches count for nothing.

    tests/unit/docs/folder_table.py [--root DIR] [--doc FILE]
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
# Folders whose own subfolders each need a row.
DETAILED = ("app", "audio", "game", "window", "tests")


def expand(path):
    """`a/{b,c}/` as ["a/b/", "a/c/"]; one level of braces, as the table writes them."""
    m = re.search(r"\{([^{}]*)\}", path)
    if not m:
        return [path]
    return [p for part in m.group(1).split(",")
            for p in expand(path[:m.start()] + part + path[m.end():])]


def named_folders(text):
    """The folders in the first column of the table under the "## Layout" heading, without
    their final slash; raises ValueError when there is no such table."""
    m = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not m:
        raise ValueError('no "## Layout" section')
    # The section's first table: its rows up to the first line that is no row.
    rows = []
    for ln in m.group(1).splitlines():
        if ln.startswith("|"):
            rows.append(ln)
        elif rows:
            break
    if len(rows) < 3 or not re.fullmatch(r"\|[-|: ]+\|", rows[1]):
        raise ValueError('no table in the "## Layout" section')
    named = []
    for row in rows[2:]:
        first = row.split("|")[1]
        for path in re.findall(r"`([^`]+)`", first):
            if not path.endswith("/"):
                raise ValueError(f"{path!r} in the folder column is not a folder (no final /)")
            named += [p.rstrip("/") for p in expand(path)]
    return named


def tracked_folders(root):
    """Every folder that holds a tracked file, at any depth."""
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True,
                         check=True).stdout.decode()
    folders = set()
    for f in out.split("\0"):
        parts = f.split("/")[:-1]
        folders.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))
    return folders


def required(folders):
    """The folders the table must name: the top level, and one level under DETAILED."""
    return sorted(f for f in folders
                  if f.count("/") == 0 or (f.count("/") == 1 and f.split("/")[0] in DETAILED))


def problems(named, folders):
    """What is wrong with the table, as lines; empty when it agrees with the tree."""
    out = [f"{f}/ has no row" for f in required(folders) if f not in named]
    out += [f"{f}/ is named but is no folder of the repository" for f in named
            if f not in folders]
    out += [f"{f}/ is named twice" for f in sorted(set(named)) if named.count(f) > 1]
    return out


def self_check():
    """The checks above on a small table of cases, so that a broken parser cannot pass."""
    folders = {"app", "tests", "tests/unit", "tests/unit/x", "window", "window/x11", "docs"}
    doc = ("# T\n\n## Layout\n\n| Folder | What |\n|---|---|\n| `app/`, `docs/` | a |\n"
           "| `tests/` | t |\n| `tests/{unit}/` | u |\n| `window/` | w |\n"
           "| `window/x11/` | x |\n\n## Next\n\n| `gone/` | not this table |\n")
    cases = [
        (doc, []),
        (doc.replace("| `window/x11/` | x |\n", ""), ["window/x11/ has no row"]),
        (doc.replace("`docs/`", "`docs/`, `gone/`"),
         ["gone/ is named but is no folder of the repository"]),
        (doc.replace("`tests/{unit}/`", "`tests/{unit,unit}/`"), ["tests/unit/ is named twice"]),
    ]
    for text, want in cases:
        got = problems(named_folders(text), folders)
        if got != want:
            raise AssertionError(f"self-check: {want} expected, got {got}")
    for text in ("# T\n", "## Layout\n\nno table\n", "## Layout\n\n| a |\n|---|\n| `app` |\n"):
        try:
            named_folders(text)
        except ValueError:
            continue
        raise AssertionError(f"self-check: {text!r} read as a table")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=ROOT)
    ap.add_argument("--doc", default=None, help="default: <root>/docs/contributing.md")
    args = ap.parse_args()
    doc = args.doc or os.path.join(args.root, "docs", "contributing.md")
    self_check()
    try:
        with open(doc, encoding="utf-8") as f:
            named = named_folders(f.read())
    except (OSError, ValueError) as e:
        print(f"folder table: {doc}: {e}")
        return 1
    folders = tracked_folders(args.root)
    found = problems(named, folders)
    for line in found:
        print(f"folder table: {doc}: {line}")
    if found:
        return 1
    print(f"folder table: {len(named)} folders named, {len(required(folders))} required, all there")
    return 0


if __name__ == "__main__":
    sys.exit(main())
