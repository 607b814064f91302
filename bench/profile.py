#!/usr/bin/env python3
"""Where a frame's work goes: instructions per frame of the game's loop and of the
bare loop, counted by callgrind on the private X server. Unlike frames per second,
these counts repeat from run to run, so they show the effect of a change even on a
busy machine.

    bench/profile.py --bench build-bench/bench/tolvar_bench [--zoom 1]

Each loop runs twice, for FEW and MANY frames; the difference divided by the extra
frames is the cost of one frame without start-up and shutdown. The main thread
(the game's own code, the library, the driver's vertex work) is told apart from
the renderer's worker threads (Mesa's software rasteriser).
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from xserver import XError, XServer  # noqa: E402

# The functions whose direct calls are the steps of one frame.
FRAME_FUNCTIONS = {"shell": [r"BenchGame::update\(\)", r"Game::draw\(\)"],
                   "baseline": [r"tolvar::bench::runBaseline\(tolvar::Window&, int\)"]}


def callgrind(bench, workdir, env, loop, frames, out):
    subprocess.run(["valgrind", "--tool=callgrind", "--separate-threads=yes",
                    f"--callgrind-out-file={out}", bench, "--profile", loop, "--frames",
                    str(frames)], cwd=workdir, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)
    threads = {}
    for path in sorted(glob.glob(out + "-*")):
        with open(path) as f:
            total = next((int(ln.split()[1]) for ln in f if ln.startswith(("summary:", "totals:"))),
                         0)
        threads[int(path.rsplit("-", 1)[1])] = (path, total)
    return threads


def callees(path, functions):
    """(function, callee) -> inclusive instructions of the calls from function to callee."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=calling",
                           "--threshold=100", path],
                          capture_output=True, text=True, check=True).stdout
    costs = {}
    current = None
    for ln in text.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+\([^)]*\)\s+([*>])\s+(.*?)(?: \(\d[\d,]*x\))?(?: \[.*\])?$",
                     ln)
        if not m:
            if not ln.strip():
                current = None
            continue
        cost, kind, name = int(m.group(1).replace(",", "")), m.group(2), m.group(3)
        if kind == "*":
            current = next((f for f in functions if re.search(f, name)), None)
        elif current:
            short = re.sub(r"^(\?\?\?|[^:]*\.(?:cpp|c|h)):", "", name)
            key = (current, short)
            costs[key] = costs.get(key, 0) + cost
    return costs


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default=os.path.join(REPO, "build-bench", "bench", "tolvar_bench"))
    ap.add_argument("--zoom", type=int, default=1)
    ap.add_argument("--few", type=int, default=100)
    ap.add_argument("--many", type=int, default=400)
    args = ap.parse_args()
    bench = os.path.abspath(args.bench)
    extra = args.many - args.few

    with tempfile.TemporaryDirectory(prefix="tolvar-profile-") as tmp:
        # The shipped settings at the chosen zoom, with the font found from anywhere.
        with open(os.path.join(REPO, "config.ini")) as f:
            config = f.read()
        config = re.sub(r"(?m)^zoom\s*=.*$", f"zoom = {args.zoom}", config)
        config = re.sub(r"(?m)^mainFont\s*=\s*(.*)$",
                        lambda m: "mainFont = " + os.path.join(REPO, m.group(1).strip()), config)
        with open(os.path.join(tmp, "config.ini"), "w") as f:
            f.write(config)

        runs = {}
        try:
            with XServer() as x:
                for loop in ("shell", "baseline"):
                    for frames in (args.few, args.many):
                        runs[loop, frames] = callgrind(bench, tmp, x.env(), loop, frames,
                                                       os.path.join(tmp, f"cg.{loop}.{frames}"))
        except XError as e:
            raise SystemExit(f"X server: {e}")

        def per_frame(loop, pick):
            return (pick(runs[loop, args.many]) - pick(runs[loop, args.few])) / extra

        def main_thread(threads):
            return threads[1][1]

        def workers(threads):
            return sum(total for tid, (_, total) in threads.items() if tid != 1)

        print("# Where a frame's work goes\n")
        print(f"Produced by `bench/profile.py --zoom {args.zoom}`: instructions per frame counted "
              f"by callgrind\n({args.many} frames minus {args.few}, so start-up and shutdown "
              "cancel out), on the end-to-end\nsuite's private X server with Mesa's software "
              "renderer. Unlike frames per second, these\ncounts repeat from run to run.\n")
        print("| Loop | Main thread | Renderer threads | Total |")
        print("|---|---:|---:|---:|")
        totals = {}
        for loop in ("shell", "baseline"):
            m, w = per_frame(loop, main_thread), per_frame(loop, workers)
            totals[loop] = m + w
            print(f"| {loop} | {m / 1e3:,.0f} k | {w / 1e3:,.0f} k | {(m + w) / 1e3:,.0f} k |")
        print(f"\nBaseline / shell, total instructions: {totals['baseline'] / totals['shell']:.3f}")

        for loop in ("shell", "baseline"):
            few = callees(runs[loop, args.few][1][0], FRAME_FUNCTIONS[loop])
            many = callees(runs[loop, args.many][1][0], FRAME_FUNCTIONS[loop])
            print(f"\n{loop}: main-thread instructions per frame by call, inclusive:\n")
            print("| Called from | Call | Per frame |")
            print("|---|---|---:|")
            rows = [(k, (many.get(k, 0) - few.get(k, 0)) / extra) for k in many]
            for (caller, callee), cost in sorted(rows, key=lambda r: -r[1]):
                if cost >= 100:
                    caller_name = caller.replace("\\", "").replace("(int)", "").replace("()", "")
                    print(f"| {caller_name} | {callee} | {cost / 1e3:,.1f} k |")


if __name__ == "__main__":
    main()
