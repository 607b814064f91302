#!/usr/bin/env python3
"""The mode switch's delay: from Alt+Enter to the first frame presented in the new size, to
full-screen and back, for the tolvar program (its X11 switch), the same program on the
library's switch (tolvar_bench_library_switch, the code before the X11 switch) and an SDL2
program's SDL_SetWindowFullscreen(SDL_WINDOW_FULLSCREEN_DESKTOP) (tolvar_bench_sdl_switch),
in alternating rounds on the end-to-end suite's private X server (openbox). Each frame is a
damage report on the window, each key press its server time (tests/e2e/swaps.py, as the
suite's case alt_enter_within_three_frames reads them), all at 60 frames a second.

    bench/switch.py --build build              # writes its section of docs/bench.md
    bench/switch.py --build build --rounds 1 --switches 2 --no-write
"""

import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, HERE)

import swaps  # noqa: E402
from run import git_commit, write_section  # noqa: E402
from xserver import XServer  # noqa: E402

RATE = 60.0
PERIOD = 1.0 / RATE
DIRECTIONS = ("to full-screen", "back to the window")
SDL_TITLE = "tolvar-bench-sdl-switch"


def programs(build):
    """(name, argv, window title) of each program compared, the tolvar program first."""
    bench = os.path.join(build, "bench")
    return [
        ("tolvar", [os.path.join(build, "tolvar")], "tolvar"),
        ("tolvar, the library's switch",
         [os.path.join(bench, "tolvar_bench_library_switch")], "tolvar"),
        ("SDL2 SDL_SetWindowFullscreen", [os.path.join(bench, "tolvar_bench_sdl_switch"),
                                          SDL_TITLE], SDL_TITLE),
    ]


def find_window(x, title, proc, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            raise SystemExit(f"{proc.args[0]} ended with status {proc.returncode}")
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             env=x.env(), capture_output=True, text=True).stdout.split()
        if len(out) == 1:
            return int(out[0])
        time.sleep(0.1)
    raise SystemExit(f"no window titled {title!r} within {timeout} s")


def one_switch(x, wid):
    """Alt+Enter once: milliseconds from the key to the first frame in the new size."""
    log = {}
    started = threading.Event()
    stop = threading.Event()

    def watch():
        log["frames"], log["presses"] = swaps.frame_log(x.display, wid, 30, started, stop)
    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        started.wait(5)
        time.sleep(0.3)
        for args in (["keydown", "alt", "Return"], ["sleep", "0.1"], ["keyup", "Return", "alt"]):
            subprocess.run(["xdotool", *args], env=x.env(), check=True)
        time.sleep(0.9)  # the library's switch takes a quarter of a second; then a steady run
    finally:
        stop.set()
        watcher.join()
    if not log.get("presses"):
        raise SystemExit("the window took no key press")
    periods = swaps.switch_frames(log["frames"], max(log["presses"]), PERIOD)
    if periods is None:
        raise SystemExit("no run of frames in a new size after Alt+Enter")
    return periods * PERIOD * 1000.0


def measure(x, build, rounds, switches):
    """{program: {direction: [ms, ...]}}: each round starts every program in turn and switches
    it to full-screen and back `switches` times."""
    found = {name: {d: [] for d in DIRECTIONS} for name, _argv, _title in programs(build)}
    for r in range(rounds):
        order = programs(build)
        if r % 2:
            order.reverse()  # alternating, so neither goes first every time
        for name, argv, title in order:
            proc = subprocess.Popen(argv, cwd=REPO, env=x.env(), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            try:
                wid = find_window(x, title, proc)
                time.sleep(1.0)  # its first frames, and the pacing measured
                for _ in range(switches):
                    for d in DIRECTIONS:
                        found[name][d].append(one_switch(x, wid))
                for args in (["keydown", "Escape"], ["sleep", "0.2"], ["keyup", "Escape"]):
                    subprocess.run(["xdotool", *args], env=x.env(), check=True)
                proc.wait(timeout=10)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
    return found


def spread(values):
    return f"{min(values):.1f} / {statistics.median(values):.1f} / {max(values):.1f}"


def lines(found, rounds, switches, load, commit):
    names = list(found)
    tolvar, before, sdl = names
    out = [
        "## Alt+Enter: from the key to the first frame in the new size",
        "",
        f"Commit: {commit}. `bench/switch.py`: {rounds} rounds of {switches} switches each way "
        "per program, alternating order, on the private X server (openbox, 1920x1080 monitor, "
        "the window 640x480), all at 60 frames a second; from the key press's server time to "
        "the first damage report in the new size that a steady run of frames follows "
        "(`tests/e2e/swaps.py`). "
        f"Load average {load[0]:.1f} before, {load[1]:.1f} after.",
        "",
        "| Program | Direction | min / median / max, ms | median in frames |",
        "|---|---|---|---|",
    ]
    for name in names:
        for d in DIRECTIONS:
            v = found[name][d]
            out.append(f"| {name} | {d} | {spread(v)} | {statistics.median(v) * RATE / 1000:.2f} |")
    out += ["", "| Ratio of medians | " + " | ".join(DIRECTIONS) + " |", "|---|---|---|"]
    for label, a, b in ((f"{before} / {tolvar}", before, tolvar),
                        (f"{tolvar} / {sdl}", tolvar, sdl)):
        cells = [f"{statistics.median(found[a][d]) / statistics.median(found[b][d]):.2f}"
                 for d in DIRECTIONS]
        out.append(f"| {label} | " + " | ".join(cells) + " |")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(REPO, "build"),
                    help="the build tree holding tolvar and bench/ (TOLVAR_BENCH_SDL=ON)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--switches", type=int, default=5, help="round trips per program a round")
    ap.add_argument("--out", default=os.path.join(REPO, "docs", "bench.md"))
    ap.add_argument("--no-write", action="store_true", help="print the section only")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    for _name, argv, _title in programs(build):
        if not os.access(argv[0], os.X_OK):
            raise SystemExit(f"no program at {argv[0]}: build tolvar, "
                             "tolvar_bench_library_switch and tolvar_bench_sdl_switch")
    with XServer() as x:
        load = [os.getloadavg()[0]]
        found = measure(x, build, args.rounds, args.switches)
        load.append(os.getloadavg()[0])
    part = lines(found, args.rounds, args.switches, load, git_commit())
    print("\n".join(part))
    if not args.no_write:
        write_section(args.out, "switch", part, after="sound")
        print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
