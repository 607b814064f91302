#!/usr/bin/env python3
"""Runs the frame-loop benchmark on the end-to-end suite's private two-monitor X
server, then the paced comparison (bench/paced.py), and writes their tables, the versions,
the commit, its plots (PNG) and every round's raw figures (bench/*.csv, *.json).

    bench/run.py --bench build-bench/bench/tolvar_bench --out docs
    bench/run.py --bench ... --quick --out /tmp/x --no-plot     one short pass (CI)
    bench/run.py --bench ... --paced-only       only the paced comparison
    bench/run.py --bench ... --sound-only       only skiff with music against silent
    bench/run.py --web-size build-web           only the web build's size
    bench/run.py --bench ... --shots DIR      a screenshot of the desktop at every size

Screenshots of two builds are byte-identical exactly when every presented pixel is:
compare them with cmp to show that a change kept the frames as they were.

The benchmark runs in the repository root, where config.ini and its font are.
Exit status 0 only when every size was measured and the table was printed.
"""

import argparse
import csv
import io
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import paced  # noqa: E402
import shell_config  # noqa: E402
import sound  # noqa: E402
from xserver import XError, XServer  # noqa: E402

# The sizes the benchmark measures, in the order it prints them.
SIZES = ["windowed zoom 1", "windowed zoom 2", "windowed zoom 3", "windowed zoom 4",
         "full-screen, monitor 0", "full-screen, monitor 1"]


def parse(stdout):
    """The table lines, the notes printed after it and the per-size figures of a run."""
    lines = stdout.splitlines()
    table = [ln for ln in lines if ln.startswith("|")]
    summary = []
    if table:
        after = lines[len(lines) - lines[::-1].index(table[-1]):]
        summary = [ln for ln in after if not ln.startswith(("csv;", "> "))]
        while summary and not summary[0].strip():
            summary.pop(0)
    rows = []
    raw = [ln[len("raw;"):].split(";") for ln in lines if ln.startswith("raw;")]
    for ln in lines:
        if ln.startswith("csv;"):
            _, name, w, h, scale, shell, base, ratio, cpu, sdl, sdl_ratio = ln.split(";")
            rows.append(dict(name=name, w=int(w), h=int(h), scale=int(scale),
                             shell=float(shell), base=float(base), ratio=float(ratio),
                             cpu_ratio=float(cpu), sdl=float(sdl), sdl_ratio=float(sdl_ratio)))
    return table, summary, rows, raw


def check(table, summary, rows, raw, rounds, with_sdl):
    """Why the output is not a complete report, or None."""
    names = [r["name"] for r in rows]
    if len(raw) != rounds * len(SIZES):
        return f"{len(raw)} raw rounds, expected {rounds * len(SIZES)}"
    if names != SIZES:
        return f"measured sizes {names}, expected {SIZES}"
    if len(table) != 2 + len(SIZES):
        return f"table has {len(table)} lines, expected {2 + len(SIZES)}"
    for r in rows:
        wanted = ("shell", "base", "ratio", "cpu_ratio") + (("sdl", "sdl_ratio") if with_sdl else ())
        if not all(r[k] > 0 for k in wanted):
            return f"non-positive figure in {r}"
    for wanted in ("Start-up to first presented frame", "Peak resident memory",
                   "First frame against a bare program"):
        if not any(wanted in ln for ln in summary):
            return f"no '{wanted}' line"
    return None


def check_paced(results, seconds):
    """Why the paced comparison is incomplete, or None: every program swapped throughout its
    run (at least 10 frames a second, whatever its pacing) and used some CPU time."""
    for name, runs in results.items():
        for r in runs:
            if len(r["intervals"]) < 10 * seconds or r["cpu"] <= 0:
                return f"{name}: {len(r['intervals'])} intervals, {r['cpu']:.3f} CPU s/s"
    return None


def describe_machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for ln in f:
                if ln.startswith("model name"):
                    cpu = ln.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}"


def git_commit():
    """The commit the benchmark was built from, and whether the tree differed from it. The
    reports themselves (docs/) are left out: one run of the benchmark rewrites them before the
    next (the Linux and the Windows build's) reads the tree."""
    try:
        head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=REPO, capture_output=True,
                              text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no", "--",
                                ".", ":(exclude)docs"], cwd=REPO, capture_output=True, text=True,
                               check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown (not a git checkout)"
    return head + (" with uncommitted changes" if dirty else "")


def section(name, lines):
    """A part of bench.md that a later run of only the other part keeps as it is."""
    return [f"<!-- {name} -->", *lines, f"<!-- /{name} -->"]


def kept_section(old, name):
    at = old.find(f"<!-- {name} -->")
    end = old.find(f"<!-- /{name} -->")
    if at < 0 or end < 0:
        return []
    return old[at:end + len(f"<!-- /{name} -->")].split("\n")


# Every round's raw figures, beside bench.md where the scripts write them: data, not prose.
UNPACED_ROUNDS = "bench/unpaced-rounds.csv"
PACED_ROUNDS = "bench/paced-rounds.json"
UNPACED_COLUMNS = ["size", "round", "shell", "baseline", "sdl2", "shell_cpu", "baseline_cpu",
                   "sdl2_cpu"]


def unpaced_rounds_csv(raw):
    """The unpaced rounds as CSV: one row per size and round, frames a second."""
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    w.writerow(UNPACED_COLUMNS)
    w.writerows(raw)
    return out.getvalue()


def paced_rounds_json(results):
    """The paced rounds as JSON: per program, every round's rates and intervals (ms), a round a
    line."""
    keys = ("fps", "cpu", "wscpu", "xcpu", "intervals")
    programs = [json.dumps(name) + ": [\n" + ",\n".join(
        "  " + json.dumps({k: r[k] for k in keys if k in r}) for r in runs) + "\n ]"
        for name, runs in results.items()]
    return "{\n " + ",\n ".join(programs) + "\n}\n"


def write_rounds(out, name, text):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def unpaced_lines(table, summary, raw, args, load):
    lines = [
        "## Unpaced: the shell against the baseline and SDL2",
        "",
        "The game's real frame loop (`Game`: key polling, test scene, overlay, present) against",
        "the least any program must do (clear the buffer, copy it to the window as the shell does,",
        "flip), on the same display at the same size, in one process, and against an SDL2 +",
        "SDL2_ttf program drawing the same frame, run in the same rounds, all unpaced",
        f"(`{shell_config.UNPACED}`; Mesa told `vblank_mode=0`, so no program waits for a",
        "vertical blank). Ratios are the result; frames per second depend on the machine and are",
        "context only.",
        "",
        *table,
        "",
        *summary,
        "",
        f"Benchmark options `--seconds {args.seconds} --rounds {args.rounds} --startups "
        f"{args.startups}`; load average over one minute {load[0]:.1f} at its start and "
        f"{load[1]:.1f} at its end.",
        "",
        "Every round's figures (frames per second by the wall clock, then by the process's CPU",
        f"time): [{UNPACED_ROUNDS}]({UNPACED_ROUNDS}).",
        "",
    ]
    return section("unpaced", lines)


def paced_lines(results, seconds, load, plot):
    rows = paced.summary_rows(results)
    period = 1000.0 / paced.RATE
    lines = [
        f"## Paced at {paced.RATE} frames a second",
        "",
        f"Each program draws the same frame at zoom {paced.ZOOM} (a {paced.ZOOM * 320}x"
        f"{paced.ZOOM * 240} window), one after another, for {seconds:g} s after "
        f"{paced.SETTLE_S:g} s untimed: the shell (`{shell_config.PACED}`), raylib with",
        "`SetTargetFPS`, SFML with `setFramerateLimit` (vsync off) and an SDL2 program waiting",
        "with `SDL_Delay` against a schedule on the performance counter (no vsync asked). The",
        "moment every buffer swap returns is taken by the same preloaded code for all",
        "(`bench/swap_clock.cpp`, `glXSwapBuffers` however the library reaches it); CPU time is",
        "the process's, all threads, from `/proc/<pid>/stat` (10 ms ticks); the X server's share",
        "is shown apart.",
        "",
        f"| Program | Median interval (ms) | 99th percentile (ms) | Frames a second | "
        f"CPU s per s | X server CPU s per s | Intervals |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    for r in rows:
        lines.append(f"| {r['name']} | {r['median']:.3f} | {r['p99']:.3f} | {r['fps']:.1f} | "
                     f"{r['cpu']:.3f} | {r['xcpu']:.3f} | {r['n']} |")
    shell = next((r for r in rows if r["name"] == "shell"), None)
    peers = [r for r in rows if r["name"] != "shell"]
    if shell and shell["fps"] > 1.2 * paced.RATE:
        lines += [
            "",
            f"The shell drew {shell['fps']:.0f} frames a second: it is not paced in this build "
            f"(it ignores `{shell_config.PACED}`), so its row shows it unpaced and its paced "
            "figures are pending.",
        ]
    elif shell and peers:
        lines += ["", "Shell against the peers in this run: "
                  + paced.against_peers(shell, peers, period)]
    lines += paced.target_lines(period, load)
    if plot:
        lines += [f"![Intervals between swaps, paced]({plot})", ""]
    lines += ["Every round's figures (frames a second, CPU s per s, X server CPU s per s, every",
              f"interval between swaps in ms): [{PACED_ROUNDS}]({PACED_ROUNDS}).", ""]
    return section("paced", lines)


def write_section(path, name, lines, after):
    """Puts `lines` into bench.md as section `name`, in place of its earlier figures or else
    after section `after`; the rest of the file stays as it is."""
    with open(path) as f:
        old = f.read()
    new = "\n".join(section(name, lines))
    start, end = old.find(f"<!-- {name} -->"), old.find(f"<!-- /{name} -->")
    if start >= 0 and end >= 0:
        text = old[:start] + new + old[end + len(f"<!-- /{name} -->"):]
    else:
        at = old.find(f"<!-- /{after} -->")
        if at < 0:
            raise SystemExit(f"{path} has no section {after!r} to put {name!r} after")
        at += len(f"<!-- /{after} -->")
        text = old[:at] + "\n\n" + new + old[at:]
    with open(path, "w") as f:
        f.write(text)


def write_markdown(path, versions, unpaced, paced_part):
    old = ""
    if os.path.exists(path):
        with open(path) as f:
            old = f.read()
    lines = [
        "# Frame-loop benchmark",
        "",
        # The summary of the figures, written by hand, stays as it is.
        *kept_section(old, "summary"),
        "",
        f"Machine: {describe_machine()}.",
        "Display: Xorg's dummy driver with two monitors (1920x1080 and 1366x768), openbox, Mesa's",
        "software renderer; logical size and font from the repository's `config.ini`.",
        f"Commit: {git_commit()}.",
        "Versions: " + "; ".join(versions) + ".",
        "",
        "Produced by `bench/run.sh`; instructions per frame by call: `bench/profile.py --zoom N`.",
        "",
        *(unpaced if unpaced is not None else kept_section(old, "unpaced")),
        "",
        *(paced_part if paced_part is not None else kept_section(old, "paced")),
        "",
        # The Windows build's figures, bench/paced_windows.py's.
        *kept_section(old, "paced-windows"),
        "",
        # Each written by its own mode (--web-size, --sound-only).
        *kept_section(old, "web-size"),
        "",
        *kept_section(old, "sound"),
        "",
        # bench/switch.py's and bench/hardening.py's.
        *kept_section(old, "switch"),
        "",
        *kept_section(old, "hardening"),
        "",
    ]
    # Earlier figures kept by hand below a "## Before" heading stay when the file is rewritten.
    at = old.find("\n## Before")
    kept = old[at:] if at >= 0 else ""
    with open(path, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n" + kept)


GNUPLOT = """\
set terminal {terminal} size 900,480 font ",10"
set output '{png}'
set title 'Frames per second by size; the number over each group is shell / baseline (median)'
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set ytics (50, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000)
set ylabel 'frames per second (log scale)'
set grid ytics
set key top right
set xtics rotate by -20 scale 0
set bmargin 6
set rmargin 10
set yrange [{ymin}:{ymax}]
plot '{dat}' using 2:xtic(1) title 'shell (Game loop)' linecolor rgb '#3070b0', \\
     '' using 3 title 'baseline (clear, blit, flip)' linecolor rgb '#c0a040', \\
     '' using 5 title 'SDL2 + SDL2_ttf, same frame' noenhanced linecolor rgb '#60a060', \\
     '' using 0:(column(2) > column(3) ? column(2) : column(3)):(sprintf('%.2f', column(4))) \\
        with labels offset 0,0.8 \\
        font ',8' notitle
"""


def write_plot(path, rows):
    gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        raise SystemExit("gnuplot is missing: install gnuplot-nox (bench/run.sh does)")
    terminals = subprocess.run([gnuplot, "-e", "set terminal"], capture_output=True,
                               text=True).stderr + subprocess.run(
        [gnuplot, "-e", "set terminal"], capture_output=True, text=True).stdout
    terminal = "pngcairo" if "pngcairo" in terminals else "png"
    with tempfile.TemporaryDirectory(prefix="tolvar-bench-") as tmp:
        dat = os.path.join(tmp, "fps.dat")
        with open(dat, "w") as f:
            for r in rows:
                label = r["name"].replace("windowed ", "").replace("full-screen, monitor ",
                                                                   "full-screen ")
                f.write(f'"{label} ({r["w"]}x{r["h"]})" {r["shell"]} {r["base"]} '
                        f'{r["ratio"]} {r["sdl"]}\n')
        fps = [r[k] for r in rows for k in ("shell", "base", "sdl") if r[k] > 0]
        script = GNUPLOT.format(terminal=terminal, png=os.path.abspath(path), dat=dat,
                                ymin=min(fps) / 2, ymax=max(fps) * 2)
        subprocess.run([gnuplot], input=script, text=True, check=True)


def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def take_shots(bench, out, run_dir):
    """Runs the benchmark in pause mode and saves the root window at every size."""
    names = []
    with XServer() as x:
        proc = subprocess.Popen([bench, "--pause"], cwd=run_dir, env=x.env(), text=True,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            for ln in proc.stdout:
                if ln.startswith("ready "):
                    name = ln[len("ready "):].strip()
                    x.run("xwd", "-root", "-silent", "-out",
                          os.path.join(out, slug(name) + ".xwd"))
                    names.append(name)
                    proc.stdin.write("\n")
                    proc.stdin.flush()
            code = proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    if code != 0 or names != SIZES:
        raise SystemExit(f"screenshots incomplete: exit {code}, sizes {names}")
    print(f"wrote {len(names)} screenshots to {out}")


# The web build's program before the sound and PNG work, each built by `cmake --preset web` at
# that commit and measured as below: (commit, what it had, tolvar.wasm's bytes, gzipped).
WEB_BEFORE = [
    ("32a9f2e", "the game's base class, before the game's CMake call and input", 2563194, 770635),
    ("c80a8cc", "the input work merged, the last before the sound and PNG work", 2583538, 778205),
    ("e1f4b4c", "with sound and PNG, before the steps below", 3206107, 1037717),
]
# The steps that made it smaller, each measured on the one before (tolvar.wasm, gzip -c), and
# what was tried and left: (step, bytes, gzipped).
WEB_STEPS = [
    ("the link optimized for size (`-Oz`)", 3122902, 1025963),
    ("FreeType, libpng, zlib, libogg, libvorbis and minimp3 out of Asyncify's instrumentation "
     "(`cmake/game/asyncify-remove.txt`)", 2851613, 963366),
    ("every bundled library compiled with `-Oz`, and FreeType registering only what reads "
     "TrueType (`cmake/web/freetype-ftmodule.h`), both in one rebuild", 2249341, 766007),
    ("the bundled libraries as LLVM bitcode, optimized with the program at its link (`-flto`)",
     2131160, 730174),
    ("the rest of the work up to `f9f0299` (WebGL's extensions left off, the glyphs cached at "
     "the font's load, the per-frame WebGL answers)", 1965659, 690390),
    ("Allegro's software rasterizer and image loaders, SDL's surface blitters and libc's "
     "formatting out of Asyncify too, checked by `scripts/check-asyncify.sh`", 1851406, 656377),
]
WEB_TRIED = [
    ("SDL's renderer, haptics, HID, power, sensor, locale and URL subsystems off, on the last "
     "step: left out, 7.7 kB for an `al_init` that fails in the page", 2123485, 727870),
    # Both measured on e1f4b4c's libraries (-O3, every FreeType module).
    ("Allegro and SDL out of Asyncify too, SDL told not to yield (`SDL_EMSCRIPTEN_ASYNCIFY=0`): "
     "left out, the page hangs when the game ends (Allegro's SDL backend waits in `al_rest`, "
     "which must yield)", 2401459, 862121),
    ("no Asyncify at all: the floor of the blocking loop's cost, not a program that runs "
     "(both on `e1f4b4c`'s libraries)",
     2235009, 805156),
    ("no Asyncify at all, the same at `f9f0299`, the step before the last above", 1505054, 573031),
]
# raylib 5.5's program of the same frame (bench/web/raylib_web.cpp), its Makefile's -Os.
WEB_RAYLIB = (132703, 62956)


def gzipped(path):
    """Bytes of `gzip -c` (GNU gzip's default level, the name kept), as a server's static
    compression would send the file."""
    return len(subprocess.run(["gzip", "-c", path], capture_output=True, check=True).stdout)


def web_size_lines(build):
    rows = []
    for rel in ("tolvar.wasm", os.path.join("examples", "skiff", "skiff.wasm"),
                os.path.join("bench", "web", "web_probe_floor.wasm")):
        path = os.path.join(build, rel)
        if not os.path.exists(path):
            raise SystemExit(f"no {path}: build the web build (cmake --build --preset web)")
        rows.append((os.path.basename(rel), os.path.getsize(path), gzipped(path)))
    lines = [
        "## The web build's size",
        "",
        "The program's WebAssembly as `cmake --preset web` builds it (Release), in bytes, plain and",
        "as `gzip -c` compresses it (GNU gzip's default level, as a server's static compression",
        "sends it). Before: builds of earlier commits, measured the same way; then each step",
        "that made it smaller, on the one before; then this commit's programs",
        f"({git_commit()}), by `bench/run.py --web-size build-web`.",
        "",
        "| Program | Bytes | Gzipped |",
        "|---|---:|---:|",
    ]
    for commit, what, raw, gz in WEB_BEFORE:
        lines.append(f"| tolvar.wasm at `{commit}`, {what} | {raw:,} | {gz:,} |")
    for what, raw, gz in WEB_STEPS:
        lines.append(f"| then {what} | {raw:,} | {gz:,} |")
    for name, size, z in rows:
        what = ("the library's floor (`bench/web/floor.cpp`: Allegro's display and a flip a "
                "frame, no add-on, no Asyncify)") if name == "web_probe_floor.wasm" else name
        lines.append(f"| {what}, this commit | {size:,} | {z:,} |")
    lines.append(f"| raylib 5.5, the same frame (`bench/web/raylib_web.cpp`) | "
                 f"{WEB_RAYLIB[0]:,} | {WEB_RAYLIB[1]:,} |")
    after = rows[0]
    lines.append("")
    for commit, _, raw, gz in WEB_BEFORE:
        lines.append(f"tolvar.wasm now / at `{commit}`: {after[1] / raw:.3f} plain, "
                     f"{after[2] / gz:.3f} gzipped.")
    lines.append(f"tolvar.wasm now / raylib's: {after[1] / WEB_RAYLIB[0]:.2f} plain, "
                 f"{after[2] / WEB_RAYLIB[1]:.2f} gzipped.")
    floor = rows[-1]
    lines.append(f"The library's floor / raylib's: {floor[1] / WEB_RAYLIB[0]:.2f} plain, "
                 f"{floor[2] / WEB_RAYLIB[1]:.2f} gzipped, before any add-on, Asyncify or game "
                 "code.")
    lines += ["", "Tried and left out:", "", "| Step | Bytes | Gzipped |", "|---|---:|---:|"]
    for what, raw, gz in WEB_TRIED:
        lines.append(f"| {what} | {raw:,} | {gz:,} |")
    return lines + [""]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default=os.path.join(REPO, "build-bench", "bench", "tolvar_bench"))
    ap.add_argument("--out", default=os.path.join(REPO, "docs"))
    ap.add_argument("--seconds", type=float, default=0.05)
    ap.add_argument("--rounds", type=int, default=31)
    ap.add_argument("--startups", type=int, default=5)
    ap.add_argument("--paced-seconds", type=float, default=10.0,
                    help="timed length of each program's paced run")
    ap.add_argument("--paced-rounds", type=int, default=1)
    ap.add_argument("--paced-only", action="store_true",
                    help="only the paced comparison (bench.md keeps the unpaced part)")
    ap.add_argument("--no-paced", action="store_true",
                    help="only the unpaced rounds (bench.md keeps the paced part)")
    ap.add_argument("--sound-only", action="store_true",
                    help="only skiff with music against silent (bench.md keeps the rest)")
    ap.add_argument("--skiff", default=os.path.join(REPO, "build-bench", "examples", "skiff",
                                                    "skiff"))
    ap.add_argument("--sound-seconds", type=float, default=10.0)
    ap.add_argument("--sound-rounds", type=int, default=8)
    ap.add_argument("--web-size", metavar="BUILD_WEB",
                    help="only the size of that web build's programs (bench.md keeps the rest)")
    ap.add_argument("--quick", action="store_true", help="one short pass: proves it works")
    ap.add_argument("--no-plot", action="store_true")
    ap.add_argument("--require-sdl", action="store_true",
                    help="fail unless the SDL2 program was built beside the benchmark")
    ap.add_argument("--shots", metavar="DIR", help="only take a screenshot at every size")
    args = ap.parse_args()
    if args.quick:
        args.seconds, args.rounds, args.startups = 0.02, 3, 1
        args.paced_seconds, args.paced_rounds = 1.0, 1
        args.sound_seconds, args.sound_rounds = 1.0, 2
    if args.web_size:
        md = os.path.join(args.out, "bench.md")
        write_section(md, "web-size", web_size_lines(args.web_size), after="paced-windows")
        print(f"wrote {md}")
        return

    bench = os.path.abspath(args.bench)
    if not os.access(bench, os.X_OK):
        raise SystemExit(f"no benchmark executable at {bench}")
    tmp = tempfile.mkdtemp(prefix="tolvar-bench-")
    try:
        run(args, bench, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def run(args, bench, tmp):
    run_dir = shell_config.make_run_dir(REPO, os.path.join(tmp, "unpaced"), shell_config.UNPACED)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
        take_shots(bench, args.shots, run_dir)
        return
    os.makedirs(args.out, exist_ok=True)

    cmd = [bench, "--seconds", str(args.seconds), "--rounds", str(args.rounds),
           "--startups", str(args.startups)]
    # The SDL2 program is built beside the benchmark where SDL2 and SDL2_ttf are installed.
    sdl = os.path.join(os.path.dirname(bench), "tolvar_bench_sdl")
    if os.access(sdl, os.X_OK):
        cmd += ["--sdl", sdl]
    elif args.require_sdl:
        raise SystemExit(f"no SDL2 program at {sdl}: install libsdl2-dev and libsdl2-ttf-dev")
    else:
        sdl = None
    unpaced = paced_part = None
    results = None
    try:
        if args.sound_only:
            with XServer() as x:
                skiff = os.path.abspath(args.skiff)
                if not os.access(skiff, os.X_OK):
                    raise SystemExit(f"no skiff at {skiff}: build the target skiff")
                load = [os.getloadavg()[0]]
                results = sound.compare(skiff, os.path.dirname(bench), x, tmp,
                                        args.sound_seconds, args.sound_rounds)
                load.append(os.getloadavg()[0])
            part = sound.lines(results, args.sound_seconds, load, git_commit())
            print("\n".join(part))
            md = os.path.join(args.out, "bench.md")
            with open(md) as f:
                after = "web-size" if "<!-- /web-size -->" in f.read() else "paced-windows"
            write_section(md, "sound", part, after=after)
            print(f"wrote {md}")
            return
        with XServer() as x:
            versions = paced.versions(os.path.dirname(bench), x)
            if not args.paced_only:
                # Other work on the machine moves every figure: the report says how busy it was.
                load = [os.getloadavg()[0]]
                # Mesa's own setting, the same for every program: no wait for a vertical blank.
                res = subprocess.run(cmd, cwd=run_dir, env=x.env(vblank_mode="0"),
                                     capture_output=True, text=True, timeout=1800)
                load.append(os.getloadavg()[0])
                print(res.stdout, end="")
                if res.returncode != 0:
                    sys.stderr.write(res.stderr)
                    raise SystemExit(f"benchmark exited with {res.returncode}")
                table, summary, rows, raw = parse(res.stdout)
                problem = check(table, summary, rows, raw, args.rounds, sdl is not None)
                if problem:
                    raise SystemExit(f"incomplete report: {problem}")
                unpaced = unpaced_lines(table, summary, raw, args, load)
                write_rounds(args.out, UNPACED_ROUNDS, unpaced_rounds_csv(raw))
            if not args.no_paced:
                load = [os.getloadavg()[0]]
                results = paced.compare(os.path.dirname(bench), REPO, x, tmp, args.paced_seconds,
                                        args.paced_rounds)
                load.append(os.getloadavg()[0])
                problem = check_paced(results, args.paced_seconds)
                if problem:
                    raise SystemExit(f"incomplete paced comparison: {problem}")
                plot = None if args.no_plot else "bench-paced.png"
                paced_part = paced_lines(results, args.paced_seconds, load, plot)
                write_rounds(args.out, PACED_ROUNDS, paced_rounds_json(results))
                print("\n".join(paced_part))
    except XError as e:
        raise SystemExit(f"X server: {e}")
    write_markdown(os.path.join(args.out, "bench.md"), versions, unpaced, paced_part)
    if not args.no_plot:
        if unpaced is not None:
            write_plot(os.path.join(args.out, "bench.png"), rows)
        if results is not None:
            paced.write_plot(os.path.join(args.out, "bench-paced.png"), results)
    print(f"wrote {args.out}/bench.md" + ("" if args.no_plot else " and its plots"))


if __name__ == "__main__":
    main()
