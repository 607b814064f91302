#!/usr/bin/env python3
"""Runs the frame-loop benchmark on the end-to-end suite's private two-monitor X
server and writes its table (Markdown) and a plot (PNG).

    bench/run.py --bench build-bench/bench/tolvar_bench --out docs
    bench/run.py --bench ... --quick --out /tmp/x --no-plot     one short pass (CI)
    bench/run.py --bench ... --shots DIR      a screenshot of the desktop at every size

Screenshots of two builds are byte-identical exactly when every presented pixel is:
compare them with cmp to show that a change kept the frames as they were.

The benchmark runs in the repository root, where config.ini and its font are.
Exit status 0 only when every size was measured and the table was printed.
"""

import argparse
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
    for ln in lines:
        if ln.startswith("csv;"):
            _, name, w, h, scale, shell, base, ratio, cpu, sdl, sdl_ratio = ln.split(";")
            rows.append(dict(name=name, w=int(w), h=int(h), scale=int(scale),
                             shell=float(shell), base=float(base), ratio=float(ratio),
                             cpu_ratio=float(cpu), sdl=float(sdl), sdl_ratio=float(sdl_ratio)))
    return table, summary, rows


def check(table, summary, rows, with_sdl):
    """Why the output is not a complete report, or None."""
    names = [r["name"] for r in rows]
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


def write_markdown(path, table, summary, args, load):
    lines = [
        "# Frame-loop benchmark",
        "",
        "The game's real frame loop (`Game`: key polling, test scene, overlay, present) against",
        "a bare loop that only clears the buffer, blits it scaled and flips, on the same display",
        "at the same size, in one process, and against an SDL2 + SDL2_ttf program drawing the",
        "same frame, run in the same rounds. Ratios are the result; frames per second depend on",
        "the machine and are context only.",
        "",
        f"Machine: {describe_machine()}.",
        "Display: Xorg's dummy driver with two monitors (1920x1080 and 1366x768), openbox, Mesa's",
        "software renderer; logical size and font from the repository's `config.ini`.",
        "",
        *table,
        "",
        *summary,
        "",
        f"Produced by `bench/run.sh` (benchmark options `--seconds {args.seconds} "
        f"--rounds {args.rounds} --startups {args.startups}`), load average over one minute "
        f"{load[0]:.1f} at its start and {load[1]:.1f} at its end. Where the time goes: below; "
        "instructions per frame by call: `bench/profile.py --zoom N`.",
        "",
    ]
    # Earlier figures kept by hand below a "## Before" heading stay when the file is rewritten.
    kept = ""
    if os.path.exists(path):
        with open(path) as f:
            old = f.read()
        at = old.find("\n## Before")
        if at >= 0:
            kept = old[at:]
    with open(path, "w") as f:
        f.write("\n".join(lines) + kept)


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


def take_shots(bench, out):
    """Runs the benchmark in pause mode and saves the root window at every size."""
    names = []
    with XServer() as x:
        proc = subprocess.Popen([bench, "--pause"], cwd=REPO, env=x.env(), text=True,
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


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default=os.path.join(REPO, "build-bench", "bench", "tolvar_bench"))
    ap.add_argument("--out", default=os.path.join(REPO, "docs"))
    ap.add_argument("--seconds", type=float, default=0.05)
    ap.add_argument("--rounds", type=int, default=31)
    ap.add_argument("--startups", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="one short pass: proves it works")
    ap.add_argument("--no-plot", action="store_true")
    ap.add_argument("--require-sdl", action="store_true",
                    help="fail unless the SDL2 program was built beside the benchmark")
    ap.add_argument("--shots", metavar="DIR", help="only take a screenshot at every size")
    args = ap.parse_args()
    if args.quick:
        args.seconds, args.rounds, args.startups = 0.02, 3, 1

    bench = os.path.abspath(args.bench)
    if not os.access(bench, os.X_OK):
        raise SystemExit(f"no benchmark executable at {bench}")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
        take_shots(bench, args.shots)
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
    # Other work on the machine moves every figure: the report says how busy it was.
    load = [os.getloadavg()[0]]
    try:
        with XServer() as x:
            res = subprocess.run(cmd, cwd=REPO, env=x.env(), capture_output=True, text=True,
                                 timeout=1800)
    except XError as e:
        raise SystemExit(f"X server: {e}")
    load.append(os.getloadavg()[0])
    print(res.stdout, end="")
    if res.returncode != 0:
        sys.stderr.write(res.stderr)
        raise SystemExit(f"benchmark exited with {res.returncode}")

    table, summary, rows = parse(res.stdout)
    problem = check(table, summary, rows, sdl is not None)
    if problem:
        raise SystemExit(f"incomplete report: {problem}")
    write_markdown(os.path.join(args.out, "bench.md"), table, summary, args, load)
    if not args.no_plot:
        write_plot(os.path.join(args.out, "bench.png"), rows)
    print(f"wrote {args.out}/bench.md" + ("" if args.no_plot else f" and {args.out}/bench.png"))


if __name__ == "__main__":
    main()
