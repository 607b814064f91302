#!/usr/bin/env python3
"""Wine's fault with a full-screen switch, shown by a plain Win32 program (switch_probe.c) that
makes the calls the library's switch makes, outside tolvar: a window made and served by a
thread of its own, drawn with OpenGL, made borderless, hidden, resized to monitor 1, moved onto
it and shown again. Each start switches once, then the program's Win32 place is compared with
the X window's. Not a test: a tool to see whether a Wine version still has the fault.

    tests/windows/switch_probe/run.py [--starts 20] [--hide 0|1] [--burners 2]

It needs MinGW-w64 and Wine (scripts/deps.sh windows). Seen here with Wine 8.0 under openbox:
6 of 20 starts with two CPU burners (Win32 at 0, 0 while X has it at 1920, 0), 0 of 20 with
--hide 0, 0 of 20 on an idle machine.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "e2e"))

import wine  # noqa: E402
from xserver import XServer  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--starts", type=int, default=20)
    ap.add_argument("--hide", type=int, default=1, help="hide the window around the switch")
    ap.add_argument("--burners", type=int, default=0, help="busy loops beside it")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tolvar-switch-probe-")
    exe = os.path.join(work, "switch_probe.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O1", "-Wall", "-o", exe,
                    os.path.join(HERE, "switch_probe.c"), "-luser32", "-lgdi32", "-lopengl32"],
                   check=True)
    burners = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
               for _ in range(args.burners)]
    x = XServer(wm="openbox")
    runner = wine.Wine(os.path.join(work, "prefix"), "d3d")
    bad = 0
    try:
        x.start()
        runner.prepare(x, exe)
        env = runner.env(x.env())
        for start in range(args.starts):
            # one switch, 300 ms to settle, drawn with OpenGL from a window thread of its own
            p = subprocess.Popen([wine.WINE64, exe, "1", "300", str(args.hide), "1", "1"],
                                 env=env, stdout=subprocess.PIPE, stdin=subprocess.PIPE,
                                 text=True)
            for line in p.stdout:
                m = re.search(r"rect=(-?\d+),(-?\d+),(\d+),(\d+).*xid=(0x[0-9a-f]+)", line)
                if m and line.startswith("fullscreen"):
                    out = x.run("xwininfo", "-id", m.group(5))
                    g = [int(re.search(k + r":\s+(-?\d+)", out).group(1)) for k in (
                        "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
                    win32 = [int(v) for v in m.groups()[:4]]
                    if g != win32:
                        bad += 1
                        print(f"start {start}: Win32 {win32}, X {g}", flush=True)
                p.stdin.write("\n")
                p.stdin.flush()
            p.wait()
        print(f"{bad} of {args.starts} starts: Win32 and X disagree after the switch")
    finally:
        runner.stop()
        x.stop()
        for b in burners:
            b.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
