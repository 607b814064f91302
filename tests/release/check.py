#!/usr/bin/env python3
"""The release archives as a player gets them:

1. scripts/release.sh builds the three into <work>/dist;
2. each unpacks into an empty folder as one folder of its own name, holding the program,
   config.ini, the font, the icon and licenses/ (those of what the program holds, the
   font's and the icon's, each the very file, named in README.txt, FreeType's with its
   credit line), nothing else (tests/package/archives.py), and the Linux one a desktop entry
   that desktop-file-validate accepts and its icon; the Windows program imports system DLLs
   only;
3. each runs from its unpacked folder on the end-to-end suite's X server (the release group:
   window, Alt+Enter, Escape; the Linux one also started as its desktop entry says, from
   another folder, with its icon), the Windows one under Wine;
4. the web zip unpacks into an empty folder with index.html at its root, and its page passes
   the browser cases (tests/web/run.mjs) served from there.

    tests/release/check.py --work build/release-check [--wineprefix build/wineprefix]

Failed end-to-end cases leave their evidence in <work>/e2e-results/.
"""

import argparse
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "package"))

from check import Failed, check, run  # noqa: E402
from archives import LINKED, check_archive  # noqa: E402

# The shell's files (tolvar_game in CMakeLists.txt) and the licences beside those linked.
COMMON = ["config.ini", "assets/fonts/DejaVuSans.ttf", "assets/icon/tolvar.png"]
OWN_LICENCES = ["DejaVu-LICENSE.txt", "LICENSE-icon.txt"]
DESKTOP = "tolvar.desktop"


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        m = re.search(r"^project\(tolvar VERSION ([0-9.]+)", f.read(), re.M)
    check(m, "no project version in CMakeLists.txt")
    return m.group(1)


def check_desktop_entry(folder):
    """The Linux archive's desktop entry: valid by desktop-file-validate (warnings fail it too)
    and naming the game, its start and its icon as a menu or file manager needs."""
    path = os.path.join(folder, DESKTOP)
    tool = shutil.which("desktop-file-validate")
    check(tool, "desktop-file-validate is missing (Debian's desktop-file-utils: "
          "scripts/deps.sh windows installs it)")
    res = subprocess.run([tool, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(res.returncode == 0 and not res.stdout.strip(),
          f"desktop-file-validate {DESKTOP}: status {res.returncode}\n{res.stdout}")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    keys = dict(entry["Desktop Entry"])
    for key, want in (("Type", "Application"), ("Name", "tolvar"), ("Icon", "tolvar")):
        check(keys.get(key) == want, f"{DESKTOP}: {key} is {keys.get(key)!r}, want {want!r}")
    check("Game" in keys.get("Categories", "").split(";"),
          f"{DESKTOP}: Categories {keys.get('Categories')!r} lacks Game")
    check("%k" in keys.get("Exec", ""), f"{DESKTOP}: Exec {keys.get('Exec')!r} does not start "
          "the game from the entry's own folder (%k)")


def check_contents(archive, into, name, platform, program):
    extra = [] if program.endswith(".exe") else [DESKTOP, "tolvar.png"]
    folder = check_archive(archive, into, name, COMMON + [program] + extra,
                           sorted(LINKED[platform] + OWN_LICENCES))
    with open(os.path.join(folder, "config.ini"), "rb") as a, \
            open(os.path.join(REPO, "config.ini"), "rb") as b:
        check(a.read() == b.read(), f"{name}: config.ini is not the source tree's")
    for icon in ["assets/icon/tolvar.png"] + extra[1:]:
        with open(os.path.join(folder, icon), "rb") as a, \
                open(os.path.join(REPO, "assets", "icon", "tolvar.png"), "rb") as b:
            check(a.read() == b.read(), f"{name}: {icon} is not the source tree's icon")
    if extra:
        check_desktop_entry(folder)
    return os.path.join(folder, program)


def run_group(exe, results, env):
    args = [sys.executable, os.path.join(REPO, "tests", "e2e", "run.py"), "--exe", exe,
            "--results", results, "--group", "release"]
    print("+ " + " ".join(args), flush=True)
    res = subprocess.run(args, env=env)
    check(res.returncode == 0, f"the release group failed on {exe}")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--work", required=True, help="folder for the builds, archives and prefix")
    ap.add_argument("--wineprefix", help="the Wine prefix to use (default: <work>/wineprefix)")
    ap.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    dist = os.path.join(work, "dist")
    shutil.rmtree(dist, ignore_errors=True)
    v = version()
    top = tempfile.mkdtemp(prefix="tolvar-release-")
    try:
        env = dict(os.environ, TOLVAR_RELEASE_BUILDS=work)
        run([os.path.join(REPO, "scripts", "release.sh"), dist], env=env)
        linux = f"tolvar-{v}-linux-x86_64"
        win = f"tolvar-{v}-windows-x86_64"
        web = f"tolvar-{v}-web"
        check(sorted(os.listdir(dist)) == sorted([f"{linux}.tar.gz", f"{win}.zip", f"{web}.zip"]),
              f"dist/ holds {sorted(os.listdir(dist))}")

        exe = check_contents(os.path.join(dist, f"{linux}.tar.gz"), os.path.join(top, "linux"),
                             linux, "linux", "tolvar")
        check(os.access(exe, os.X_OK), f"{linux}/tolvar is not executable")
        run([sys.executable, os.path.join(HERE, "runpath.py"), exe])
        run([sys.executable, os.path.join(HERE, "hardening.py"), exe])
        run_group(exe, os.path.join(work, "e2e-results", "linux"),
                  dict(os.environ, TOLVAR_RELEASE_DIR=os.path.dirname(exe)))

        exe = check_contents(os.path.join(dist, f"{win}.zip"), os.path.join(top, "windows"), win,
                             "windows", "tolvar.exe")
        # A zip keeps no Unix mode; run.py takes only an executable file.
        os.chmod(exe, 0o755)
        run([sys.executable, os.path.join(REPO, "tests", "windows", "imports.py"),
             "--objdump", args.objdump, exe])
        run_group(exe, os.path.join(work, "e2e-results", "windows"),
                  dict(os.environ, TOLVAR_RELEASE_DIR=os.path.dirname(exe),
                       TOLVAR_WINEPREFIX=os.path.abspath(args.wineprefix or os.path.join(work, "wineprefix"))))

        # The page at the zip's root, as a game site serves an upload; the same browser cases
        # as the web build's, on the program and files unpacked into an empty folder.
        page = ["index.html", "icon.png", "tolvar.js", "tolvar.wasm", "tolvar-files.js",
                "tolvar-files.data", "tolvar-page.js", "tolvar-page.css"]
        into = check_archive(os.path.join(dist, f"{web}.zip"), os.path.join(top, "web"), None,
                             page, sorted(LINKED["web"] + OWN_LICENCES))
        found = page + [os.path.join("licenses", n) for n in os.listdir(os.path.join(into, "licenses"))]
        sizes = sum(os.path.getsize(os.path.join(into, p)) for p in found)
        print(f"release: {web}.zip is {os.path.getsize(os.path.join(dist, f'{web}.zip'))} bytes, "
              f"{sizes} unpacked", flush=True)
        print(run(["node", os.path.join(REPO, "tests", "web", "run.mjs"), "--page", into])[-3000:],
              flush=True)
    except Failed as e:
        print(f"release: FAILED: {e}")
        return 1
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print(f"release: the three archives of {v} unpack and run from their folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
