#!/usr/bin/env python3
"""The cost of the hardened Linux build (TOLVAR_HARDENING: stack protector, _FORTIFY_SOURCE=2,
PIE, full RELRO; Debian's compiler makes PIE by default, so the plain build is PIE too): CPU time per frame of the tolvar program built with it and without, the same
build type otherwise, unpaced (frameRate = 0, Mesa told vblank_mode=0) and paced (frameRate =
60), the two programs in alternating rounds on the end-to-end suite's private X server, at the
repository's config.ini (windowed, zoom 2). Each frame is a buffer swap timed by the swap shim
(bench/swap_clock.cpp), CPU time all threads' from /proc (bench/paced.py's run_one).

    cmake -S . -B build-nohard -DTOLVAR_HARDENING=OFF ... && cmake --build build-nohard --target tolvar
    bench/hardening.py --hardened build/tolvar --plain build-nohard/tolvar --shim-dir build/bench
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, HERE)

import paced  # noqa: E402
import shell_config  # noqa: E402
from run import git_commit, write_section  # noqa: E402
from xserver import XServer  # noqa: E402

MODES = (("unpaced", shell_config.UNPACED, {"vblank_mode": "0"}),
         ("paced 60", shell_config.PACED, {}))


def cpu_ms_per_frame(res):
    return res["cpu"] / res["fps"] * 1000.0 if res["fps"] > 0 else float("nan")


def measure(x, progs, shim_dir, tmp, rounds, seconds):
    """{mode: {name: [result per round]}}."""
    found = {}
    for mode, line, extra in MODES:
        run_dir = shell_config.make_run_dir(REPO, os.path.join(tmp, mode.replace(" ", "-")),
                                            line)

        def one(name, argv):
            log = os.path.join(tmp, "swaps.log")
            env = x.env(TOLVAR_SWAP_LOG=log, LD_PRELOAD=paced.preload(argv[0], shim_dir), **extra)
            return paced.run_one(argv, env, run_dir, seconds, log, {})
        found[mode] = paced.alternate(progs, rounds, one)
    return found


def spread(values, digits=3):
    return " / ".join(f"{v:.{digits}f}" for v in (min(values), statistics.median(values),
                                                  max(values)))


def lines(found, rounds, seconds, load, commit):
    out = [
        "## The hardened build's cost",
        "",
        f"Commit: {commit}. `bench/hardening.py`: the tolvar program with `TOLVAR_HARDENING=ON` "
        "(stack protector, `_FORTIFY_SOURCE=2`, PIE, full RELRO) and `OFF`, the same "
        f"RelWithDebInfo build otherwise, {rounds} alternating rounds of {seconds:g} s each, "
        "windowed at zoom 2 on the private X server; CPU time of all threads per presented "
        "frame. Debian's compiler makes position-independent executables by default, so the "
        "plain build is PIE too: what differs is the stack protector, the fortified calls and "
        "the relocations resolved at start (BIND_NOW). "
        f"Load average {load[0]:.1f} before, {load[1]:.1f} after.",
        "",
        "| Mode | Build | Frames a second, min / median / max | CPU ms per frame, min / median / "
        "max |",
        "|---|---|---|---|",
    ]
    for mode in found:
        for name, results in found[mode].items():
            out.append(f"| {mode} | {name} | {spread([r['fps'] for r in results], 1)} | "
                       f"{spread([cpu_ms_per_frame(r) for r in results])} |")
    out += ["", "| Mode | hardened / plain CPU per frame, by round: min / median / max |",
            "|---|---|"]
    for mode in found:
        hard, plain = (found[mode][n] for n in ("hardened", "plain"))
        ratios = [cpu_ms_per_frame(a) / cpu_ms_per_frame(b) for a, b in zip(hard, plain)]
        out.append(f"| {mode} | {spread(ratios)} |")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--hardened", default=os.path.join(REPO, "build", "tolvar"))
    ap.add_argument("--plain", default=os.path.join(REPO, "build-nohard", "tolvar"))
    ap.add_argument("--shim-dir", default=os.path.join(REPO, "build", "bench"),
                    help="where libtolvar_swap_clock.so is")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=5.0)
    ap.add_argument("--out", default=os.path.join(REPO, "docs", "bench.md"))
    ap.add_argument("--no-write", action="store_true", help="print the section only")
    args = ap.parse_args()
    progs = [("hardened", [os.path.abspath(args.hardened)]),
             ("plain", [os.path.abspath(args.plain)])]
    for _name, argv in progs:
        if not os.access(argv[0], os.X_OK):
            raise SystemExit(f"no program at {argv[0]}")
    tmp = tempfile.mkdtemp(prefix="tolvar-hardening-")
    try:
        with XServer() as x:
            load = [os.getloadavg()[0]]
            found = measure(x, progs, os.path.abspath(args.shim_dir), tmp, args.rounds,
                            args.seconds)
            load.append(os.getloadavg()[0])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    part = lines(found, args.rounds, args.seconds, load, git_commit())
    print("\n".join(part))
    if not args.no_write:
        with open(args.out) as f:
            after = "switch" if "<!-- /switch -->" in f.read() else "sound"
        write_section(args.out, "hardening", part, after=after)
        print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
