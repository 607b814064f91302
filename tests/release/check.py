#!/usr/bin/env python3
"""The release archives as a player gets them:

1. scripts/release.sh builds the three into <work>/dist;
2. each unpacks into an empty folder as one folder of its own name, holding the program,
   config.ini, the font, the icon and the licences (FreeType's with its credit line),
   nothing else, and the Linux one a desktop entry that desktop-file-validate accepts; the
   Windows program imports system DLLs only;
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
import tarfile
import tempfile
import zipfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "package"))

from check import Failed, check, run  # noqa: E402

CREDIT = "Portions of this software are copyright © 2026 The FreeType Project"
COMMON = ["config.ini", "assets/fonts/DejaVuSans.ttf", "assets/fonts/LICENSE-DejaVu.txt",
          "assets/icon/tolvar.png", "assets/icon/LICENSE-icon.txt",
          "licenses/Allegro-LICENSE.txt", "licenses/FreeType-FTL.txt", "licenses/README.txt"]
DESKTOP = "tolvar.desktop"


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        m = re.search(r"^project\(tolvar VERSION ([0-9.]+)", f.read(), re.M)
    check(m, "no project version in CMakeLists.txt")
    return m.group(1)


def unpack(archive, into):
    """Unpacks into an empty folder; returns the paths inside, relative to it."""
    os.makedirs(into)
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            z.extractall(into)
        # zipfile drops the mode bits; Wine runs a program whatever they are.
    else:
        with tarfile.open(archive) as t:
            t.extractall(into)
    found = []
    for root, _, files in os.walk(into):
        found += [os.path.relpath(os.path.join(root, f), into) for f in files]
    return sorted(found)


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


def check_contents(name, program, found, into):
    want = sorted(f"{name}/{p}" for p in COMMON + [program]
                  + ([] if program.endswith(".exe") else [DESKTOP]))
    check(found == want, f"{name}: the archive holds {found}, want {want}")
    folder = os.path.join(into, name)
    with open(os.path.join(folder, "config.ini"), "rb") as a, \
            open(os.path.join(REPO, "config.ini"), "rb") as b:
        check(a.read() == b.read(), f"{name}: config.ini is not the source tree's")
    with open(os.path.join(folder, "licenses", "README.txt"), encoding="utf-8") as f:
        check(CREDIT in f.read(), f"{name}: licenses/README.txt lacks FreeType's credit line")
    with open(os.path.join(folder, "assets", "icon", "tolvar.png"), "rb") as a, \
            open(os.path.join(REPO, "assets", "icon", "tolvar.png"), "rb") as b:
        check(a.read() == b.read(), f"{name}: assets/icon/tolvar.png is not the source tree's")
    if not program.endswith(".exe"):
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

        into = os.path.join(top, "linux")
        exe = check_contents(linux, "tolvar", unpack(os.path.join(dist, f"{linux}.tar.gz"),
                                                     into), into)
        check(os.access(exe, os.X_OK), f"{linux}/tolvar is not executable")
        run_group(exe, os.path.join(work, "e2e-results", "linux"),
                  dict(os.environ, TOLVAR_RELEASE_DIR=os.path.dirname(exe)))

        into = os.path.join(top, "windows")
        exe = check_contents(win, "tolvar.exe", unpack(os.path.join(dist, f"{win}.zip"), into),
                             into)
        # A zip keeps no Unix mode; run.py takes only an executable file.
        os.chmod(exe, 0o755)
        run([sys.executable, os.path.join(REPO, "tests", "windows", "imports.py"),
             "--objdump", args.objdump, exe])
        run_group(exe, os.path.join(work, "e2e-results", "windows"),
                  dict(os.environ, TOLVAR_RELEASE_DIR=os.path.dirname(exe),
                       TOLVAR_WINEPREFIX=os.path.abspath(args.wineprefix or os.path.join(work, "wineprefix"))))

        # The page at the zip's root, as a game site serves an upload; the same browser cases
        # as the web build's, on the program and files unpacked into an empty folder.
        into = os.path.join(top, "web")
        found = unpack(os.path.join(dist, f"{web}.zip"), into)
        page = ["index.html", "icon.png", "tolvar.js", "tolvar.wasm", "tolvar-files.js",
                "tolvar-files.data"]
        licences = [f"licenses/{n}" for n in ("Allegro-LICENSE.txt", "DejaVu-LICENSE.txt",
                                              "FreeType-FTL.txt", "README.txt",
                                              "SDL2-LICENSE.txt", "icon-LICENSE.txt")]
        check(found == sorted(page + licences), f"{web}.zip holds {found}")
        with open(os.path.join(into, "licenses", "README.txt"), encoding="utf-8") as f:
            check(CREDIT in f.read(), f"{web}: licenses/README.txt lacks FreeType's credit line")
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
