#!/usr/bin/env python3
"""The paced comparison (bench/paced.py) on the Windows build, under Wine on the end-to-end
suite's private X server: the shell on both of Allegro's drivers (Direct3D, its default,
which Wine's wined3d turns into OpenGL, and OpenGL, chosen by allegro5.cfg beside the program
as a player would), raylib and SDL2, each drawing the same frame at zoom 2 at 60 frames a
second, one after another, in alternating order, in one run. Writes its section of bench.md
and its plot.

Every Windows program's frames end in the host's glXSwapBuffers inside its wine process,
which Wine's X11 driver finds with dlsym on the libGL it opened: the dlsym variant of the swap
shim, built for the host beside the programs and preloaded into Wine, times them as it times
the Linux programs. CPU
time is the program's own wine process's, all threads; the prefix's wineserver and the X
server are shown apart.

    bench/run-windows.sh        builds what this needs and runs it
    bench/paced_windows.py --bench-dir build-bench-windows/bench --out docs
    bench/paced_windows.py --bench-dir ... --quick --out /tmp/x     one short pass (CI)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, HERE)

import paced  # noqa: E402
import run  # noqa: E402
import shell_config  # noqa: E402
from wine import WINE64, Wine  # noqa: E402
from xserver import XError, XServer  # noqa: E402

# The shell once per driver: (row name, allegro5.cfg beside the program or None).
SHELL_DRIVERS = (("shell, Direct3D", None), ("shell, OpenGL", "[graphics]\ndriver=opengl\n"))
SECTION = "paced-windows"
PLOT = "bench-paced-windows.png"
ROUNDS = "bench/paced-windows-rounds.json"


def shell_dirs(bench_dir, tmp):
    """A folder per driver, each with config.ini, the assets, a copy of the shell's program and
    the driver's allegro5.cfg (as tests/e2e/wine.py writes it); returns [(name, argv, dir)]."""
    out = []
    for k, (name, cfg) in enumerate(SHELL_DRIVERS):
        where = shell_config.make_run_dir(REPO, os.path.join(tmp, f"shell-{k}"), shell_config.PACED)
        exe = shutil.copy(os.path.join(bench_dir, "tolvar_bench.exe"), where)
        if cfg is not None:
            with open(os.path.join(where, "allegro5.cfg"), "w", newline="\r\n") as f:
                f.write(cfg)
        out.append((name, [exe, "--run"], where))
    return out


def wineserver_pid(prefix):
    """The pid of the wineserver of `prefix`, found by the prefix in its environment."""
    want = f"WINEPREFIX={prefix}".encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().strip().startswith("wineserver"):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if want in f.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    raise SystemExit(f"no wineserver running for the prefix {prefix}")


def versions(wine, x, exes):
    """Wine's version, each program's libraries as it reports them, and the host's OpenGL."""
    env = wine.env(x.env())
    res = subprocess.run([WINE64, "--version"], capture_output=True, text=True, timeout=30)
    out = [res.stdout.strip() or "wine: no version"]
    for exe in exes:
        res = subprocess.run(wine.argv(exe) + ["--version"], env=env, capture_output=True,
                             text=True, timeout=60)
        out += [ln.strip() for ln in Wine.text(res.stdout).splitlines() if ln.strip()]
    return out + paced.gl_driver(x)


def section_lines(results, rows, seconds, rounds, load, vers, plot):
    period = 1000.0 / paced.RATE
    lines = [
        f"## Paced at {paced.RATE} frames a second: the Windows build under Wine",
        "",
        "The same comparison built with MinGW-w64 and run under Wine on the same X server",
        f"(`bench/run-windows.sh`, `bench/paced_windows.py`): {seconds:g} s each after "
        f"{paced.SETTLE_S:g} s untimed, {rounds} round{'s' if rounds != 1 else ''}, the order "
        f"reversed every other round. The shell (`"
        f"{shell_config.PACED}`) on both of Allegro's drivers: Direct3D, its default, which",
        "Wine's wined3d turns into OpenGL, and OpenGL, chosen by `allegro5.cfg` beside the",
        "program; raylib 5.5 and SDL 2.32 cross-built from their sources, static. Every",
        "program's frames end in the host's `glXSwapBuffers` inside its wine process, which",
        "Wine's X11 driver finds by `dlsym`: the `dlsym` variant of `bench/swap_clock.cpp`,",
        "built for the host and preloaded into Wine, times them. CPU time is the program's own",
        "wine process's, all threads; the prefix's wineserver and the X server are shown apart.",
        "",
        "Differences from the Linux row: there is no SFML (Debian has no MinGW-w64 build of it and",
        "its source is not here), and the SDL2 program draws its overlay lines with the bundled",
        "FreeType (`bench/sdl_text_freetype.h`, rendering a line as `TTF_RenderUTF8_Blended`",
        "does, but kerning from the font's kern table where Debian's SDL2_ttf shapes with",
        "HarfBuzz; on the frame's lines the test `bench.sdl_text_freetype` holds it to SDL2_ttf's",
        "pixels) instead of SDL2_ttf, which has no build for the target here; the lines are",
        "still kept in textures and made again only when their text changes, so each frame does",
        "the same copies.",
        "",
        f"Machine: {run.describe_machine()}, the run allowed "
        f"{len(os.sched_getaffinity(0))} of the cores. Commit: {run.git_commit()}.",
        "Versions: " + "; ".join(vers) + ".",
        "",
        "| Program | Median interval (ms) | 99th percentile (ms) | Frames a second | "
        "CPU s per s | wineserver CPU s per s | X server CPU s per s | Intervals |",
        "|---|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for r in rows:
        lines.append(f"| {r['name']} | {r['median']:.3f} | {r['p99']:.3f} | {r['fps']:.1f} | "
                     f"{r['cpu']:.3f} | {r['wscpu']:.3f} | {r['xcpu']:.3f} | {r['n']} |")
    lines += ["", "The program's CPU time by thread (s per s, the rounds' mean; threads under "
              "0.01 left out; names as Linux shows them, numbered ones together):", ""]
    for name, runs in results.items():
        kinds = {}
        for r in runs:
            for k, v in r["threads"].items():
                kinds[k] = kinds.get(k, 0.0) + v / len(runs)
        busy = sorted(((v, k) for k, v in kinds.items() if v >= 0.01), reverse=True)
        lines.append(f"- {name}: " + (", ".join(f"`{k}` {v:.3f}" for v, k in busy) or "none"))
    peers = [r for r in rows if not r["name"].startswith("shell")]
    lines.append("")
    for shell in (r for r in rows if r["name"].startswith("shell")):
        if not peers:
            break
        lines.append(f"- {shell['name']} against the peers in this run: "
                     + paced.against_peers(shell, peers, period))
    lines += paced.target_lines(period, load)
    if plot:
        lines += [f"![Intervals between swaps, paced, under Wine]({plot})", ""]
    lines += ["Every round's figures under Wine (frames a second, CPU s per s, wineserver and X",
              "server CPU s per s, every interval between swaps in ms):",
              f"[{ROUNDS}]({ROUNDS}).", ""]
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench-dir", default=os.path.join(REPO, "build-bench-windows", "bench"),
                    help="the MinGW-w64 build's bench folder")
    ap.add_argument("--shim", help="the swap shim's dlsym variant, built for the host; "
                    "default: the one beside the programs")
    ap.add_argument("--prefix", help="the Wine prefix (made when missing); default: "
                    "wineprefix beside the bench folder")
    ap.add_argument("--out", default=os.path.join(REPO, "docs"))
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--no-plot", action="store_true")
    ap.add_argument("--quick", action="store_true", help="one short pass: proves it works")
    args = ap.parse_args()
    if args.quick:
        args.seconds, args.rounds, args.no_plot = 1.0, 1, True

    bench_dir = os.path.abspath(args.bench_dir)
    shim = os.path.abspath(args.shim or os.path.join(bench_dir, "libtolvar_swap_clock_dlsym.so"))
    prefix = os.path.abspath(args.prefix or os.path.join(os.path.dirname(bench_dir),
                                                         "wineprefix"))
    if not os.path.isfile(os.path.join(bench_dir, "tolvar_bench.exe")):
        raise SystemExit(f"no tolvar_bench.exe in {bench_dir}")
    if not os.path.isfile(shim):
        raise SystemExit(f"no swap shim at {shim}")
    tmp = tempfile.mkdtemp(prefix="tolvar-bench-windows-")
    try:
        shells = shell_dirs(bench_dir, tmp)
        peers = paced.programs(bench_dir, REPO, ".exe")[1:]
        cwd = {name: where for name, _, where in shells}
        progs = [(name, argv) for name, argv, _ in shells] + peers
        log = os.path.join(tmp, "swaps.log")
        try:
            with XServer() as x:
                wine = Wine(prefix, "d3d")
                # Makes the prefix when missing and starts its server and desktop; the drivers
                # are set in each folder above.
                wine.prepare(x, shells[0][1][0])
                try:
                    vers = versions(wine, x, [shells[0][1][0]] + [argv[0] for _, argv in peers])
                    context = {"xcpu": x.xorg.pid, "wscpu": wineserver_pid(prefix)}

                    def measure(name, argv):
                        env = wine.env(x.env(LD_PRELOAD=shim, TOLVAR_SWAP_LOG=log))
                        print(f"paced under Wine: {name}", flush=True)
                        return paced.run_one(wine.argv(argv[0]) + argv[1:], env,
                                             cwd.get(name, shells[0][2]), args.seconds, log,
                                             context, by_thread=True)

                    load = [os.getloadavg()[0]]
                    results = paced.alternate(progs, args.rounds, measure)
                    load.append(os.getloadavg()[0])
                finally:
                    wine.stop()
        except XError as e:
            raise SystemExit(f"X server: {e}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    problem = run.check_paced(results, args.seconds)
    if problem:
        raise SystemExit(f"incomplete paced comparison under Wine: {problem}")
    rows = paced.summary_rows(results)
    for r in rows:
        got = results[r["name"]]
        r["wscpu"] = sum(g["wscpu"] for g in got) / len(got)
    lines = section_lines(results, rows, args.seconds, args.rounds, load, vers,
                          None if args.no_plot else PLOT)
    print("\n".join(lines))
    os.makedirs(args.out, exist_ok=True)
    md = os.path.join(args.out, "bench.md")
    run.write_rounds(args.out, ROUNDS, run.paced_rounds_json(results))
    if os.path.exists(md):
        run.write_section(md, SECTION, lines, after="paced")
    else:
        with open(md, "w") as f:
            f.write("\n".join(run.section(SECTION, lines)) + "\n")
    if not args.no_plot:
        paced.write_plot(os.path.join(args.out, PLOT), results,
                         title=f"Windows build under Wine, paced at {paced.RATE} frames a second, "
                               f"zoom {paced.ZOOM}: intervals between swaps")
    print(f"wrote {md}" + ("" if args.no_plot else f" and {PLOT}"))


if __name__ == "__main__":
    main()
