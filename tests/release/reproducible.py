#!/usr/bin/env python3
"""The release archives are the same bytes from the same commit, whoever builds them:
scripts/release.sh runs twice, in two build folders, the second under umask 000; each pair
of archives must be byte for byte the same, and every entry of each must carry the normal
mode (0755 for folders and the program, 0644 for the rest), owner 0 without a user or group
name, and the time SOURCE_DATE_EPOCH (else the commit's time, git log -1 --format=%ct).

    tests/release/reproducible.py --work build/release-twice
"""

import argparse
import os
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "package"))

from check import Failed, check  # noqa: E402

PROGRAMS = {"tolvar", "tolvar.exe"}
ZIP_EPOCH = 315532800


def want_mode(name, is_dir):
    return 0o755 if is_dir or os.path.basename(name) in PROGRAMS else 0o644


def entry_problems(archive, epoch):
    """Each entry of the archive whose mode, owner or time is not the normal one."""
    found = []
    if archive.endswith(".tar.gz"):
        with tarfile.open(archive) as t:
            for m in t.getmembers():
                name = m.name.rstrip("/")
                if m.mode != want_mode(name, m.isdir()):
                    found.append(f"{m.name}: mode {m.mode:04o}")
                if (m.uid, m.gid, m.uname, m.gname) != (0, 0, "", ""):
                    found.append(f"{m.name}: owner {m.uid}/{m.gid} {m.uname!r}/{m.gname!r}")
                if m.mtime != epoch:
                    found.append(f"{m.name}: time {m.mtime}, want {epoch}")
    else:
        # A zip's times are local MS-DOS ones in steps of two seconds, from 1980.
        stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
        stamp = stamp[:5] + (stamp[5] - stamp[5] % 2,)
        with zipfile.ZipFile(archive) as z:
            for i in z.infolist():
                mode = (i.external_attr >> 16) & 0o7777
                if i.create_system != 3 or mode != want_mode(i.filename.rstrip("/"), i.is_dir()):
                    found.append(f"{i.filename}: system {i.create_system}, mode {mode:04o}")
                if i.date_time != stamp:
                    found.append(f"{i.filename}: time {i.date_time}, want {stamp}")
    return found


def release(work, name, umask):
    dist = os.path.join(work, name, "dist")
    shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    os.makedirs(dist)
    env = dict(os.environ, TOLVAR_RELEASE_BUILDS=os.path.join(work, name))
    args = [os.path.join(REPO, "scripts", "release.sh"), dist]
    print(f"+ umask {umask:03o}; " + " ".join(args), flush=True)
    res = subprocess.run(args, env=env, preexec_fn=lambda: os.umask(umask))
    check(res.returncode == 0, f"scripts/release.sh {dist}: status {res.returncode}")
    return dist


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--work", required=True, help="folder for the two builds and their archives")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    try:
        epoch = os.environ.get("SOURCE_DATE_EPOCH")
        if not epoch:
            epoch = subprocess.run(["git", "-C", REPO, "log", "-1", "--format=%ct"],
                                   stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
        epoch = int(epoch)
        first = release(work, "first", 0o022)
        second = release(work, "second", 0o000)
        names = sorted(os.listdir(first))
        check(len(names) == 3 and names == sorted(os.listdir(second)),
              f"the builds made {names} and {sorted(os.listdir(second))}")
        for n in names:
            a, b = os.path.join(first, n), os.path.join(second, n)
            with open(a, "rb") as fa, open(b, "rb") as fb:
                check(fa.read() == fb.read(), f"{n} differs between {first} and {second}")
            for archive in (a, b):
                found = entry_problems(archive, epoch)
                check(not found, f"{archive}:\n  " + "\n  ".join(found[:20]))
            print(f"reproducible: {n}, {os.path.getsize(a)} bytes, the same from both builds",
                  flush=True)
    except Failed as e:
        print(f"reproducible: FAILED: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
