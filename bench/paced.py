"""The paced comparison: the shell, raylib (SetTargetFPS), SFML (setFramerateLimit) and SDL2
(SDL_Delay), each drawing the same frame at zoom 2 at 60 frames a second, one after another on
the same X server. Every program's swaps are timed by the same preloaded shim (swap_clock.cpp);
its CPU time, all threads, from /proc/<pid>/stat over the same window of time.
"""

import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import shell_config  # noqa: E402

RATE = 60
ZOOM = 2
# Untimed after the first swap: the window mapped, the glyphs made, the driver's code built.
SETTLE_S = 1.0
CLK_TCK = os.sysconf("SC_CLK_TCK")


def programs(bench_dir, repo, suffix=""):
    """(name, argv) of every program built beside the benchmark, the shell first; `suffix` ends
    the executables' names (".exe" in the Windows build)."""
    w = shell_config.setting(repo, "Screen", "screenW")
    h = shell_config.setting(repo, "Screen", "screenH")
    font = shell_config.setting(repo, "Style", "mainFont")
    size = shell_config.setting(repo, "Style", "sizeFont")
    found = [("shell", [os.path.join(bench_dir, "tolvar_bench" + suffix), "--run"])]
    peers = [
        ("raylib SetTargetFPS", "tolvar_bench_raylib", [w, h, font, size, str(ZOOM), str(RATE)]),
        ("SFML setFramerateLimit", "tolvar_bench_sfml", [w, h, font, size, str(ZOOM), str(RATE)]),
        ("SDL2 SDL_Delay", "tolvar_bench_sdl",
         [w, h, font, size, "windowed", str(ZOOM), "paced", str(RATE)]),
    ]
    for name, exe, args in peers:
        path = os.path.join(bench_dir, exe + suffix)
        if os.access(path, os.X_OK):
            found.append((name, [path, *args]))
    return found


def versions(bench_dir, x):
    """Library versions as the programs report them, and the OpenGL driver's."""
    out = []
    for exe in ("tolvar_bench", "tolvar_bench_sdl", "tolvar_bench_sfml", "tolvar_bench_raylib"):
        path = os.path.join(bench_dir, exe)
        if os.access(path, os.X_OK):
            res = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=10)
            out += [ln.strip() for ln in res.stdout.splitlines() if ln.strip()]
    return out + gl_driver(x)


def gl_driver(x):
    """The OpenGL driver's renderer and version, as glxinfo reports them on the X server."""
    out = []
    try:
        info = x.run("glxinfo", "-B")
        for ln in info.splitlines():
            if "OpenGL renderer string" in ln or "OpenGL core profile version string" in ln:
                out.append(ln.strip())
    except (OSError, subprocess.SubprocessError) as e:
        out.append(f"glxinfo: {e}")
    return out


def cpu_seconds(pid):
    """User and system time of every thread of the process, so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; the list starts at field 3.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def thread_seconds(pid):
    """User and system time so far of each kind of thread of the process, by the thread's name
    with any numbered suffix taken off (llvmpipe-0, llvmpipe-1: llvmpipe)."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = re.sub(r"-\d+$", "", f.read().strip())
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        out[name] = out.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / CLK_TCK
    return out


def swaps(path):
    try:
        with open(path) as f:
            return [int(ln) for ln in f if ln.strip()]
    except FileNotFoundError:
        return []


def preload(program, bench_dir):
    """LD_PRELOAD for the swap shim: the plain one where the program links libGL, the one that
    also answers dlsym where it opens libGL itself. A sanitized build's runtime must come first
    in the list: it is named before the shim where the program links it."""
    deps = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    links_gl = any(lib in deps for lib in ("libGL.so", "libGLX.so", "libEGL.so"))
    shim = os.path.join(bench_dir, "libtolvar_swap_clock.so" if links_gl
                        else "libtolvar_swap_clock_dlsym.so")
    if not os.path.exists(shim):
        raise SystemExit(f"no swap shim at {shim}")
    first = [ln.split("=>")[1].split()[0] for ln in deps.splitlines()
             if "=>" in ln and "libasan" in ln]
    return " ".join(first + [shim])


def end(proc):
    """Ends the program with SIGTERM, and kills it if it has not gone after 5 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_one(argv, env, run_dir, seconds, log, context, by_thread=False, started=None,
            timed=None, stdout=None):
    """Intervals between swaps (ms) and CPU seconds per second over `seconds` of one program,
    started with `env` (which preloads the swap shim, logging to `log`); and under each key of
    `context` ({key: pid}) the CPU seconds per second of that other process over the same time;
    with `by_thread`, under "threads" the program's CPU seconds per second by kind of thread
    (a thread that ended during the run takes its time out of its kind's figure).
    `started()` runs at the first swap, before the untimed settling (a key that starts a game);
    `timed()` after the timed window, the program still running, its answer under "timed";
    `stdout` names a file for the program's output."""
    if os.path.exists(log):
        os.remove(log)
    out = open(stdout, "w") if stdout else subprocess.DEVNULL
    try:
        proc = subprocess.Popen(argv, cwd=run_dir, env=env, stdout=out, stderr=subprocess.PIPE)
    finally:
        if stdout:
            out.close()
    try:
        deadline = time.monotonic() + 20.0
        while not swaps(log):
            if proc.poll() is not None or time.monotonic() > deadline:
                code = proc.poll()
                end(proc)
                # What it wrote so far, without waiting for the pipe's end: a process it
                # started may still hold it open.
                os.set_blocking(proc.stderr.fileno(), False)
                err = (proc.stderr.read() or b"").decode(errors="replace")
                raise SystemExit(f"{' '.join(argv)}: no swap recorded (exit {code}): "
                                 f"{err[-2000:]}")
            time.sleep(0.02)
        if started:
            started()
        time.sleep(SETTLE_S)
        # time.monotonic_ns is CLOCK_MONOTONIC, the shim's clock.
        t0, c0 = time.monotonic_ns(), cpu_seconds(proc.pid)
        others0 = {k: cpu_seconds(pid) for k, pid in context.items()}
        threads0 = thread_seconds(proc.pid) if by_thread else {}
        time.sleep(seconds)
        t1, c1 = time.monotonic_ns(), cpu_seconds(proc.pid)
        others1 = {k: cpu_seconds(pid) for k, pid in context.items()}
        threads1 = thread_seconds(proc.pid) if by_thread else {}
        if proc.poll() is not None:
            raise SystemExit(f"{argv[0]} ended during its run (exit {proc.returncode})")
        after = timed() if timed else None
    finally:
        end(proc)
    stamps = [t for t in swaps(log) if t0 <= t <= t1]
    intervals = [(b - a) / 1e6 for a, b in zip(stamps, stamps[1:])]
    wall = (t1 - t0) / 1e9
    res = dict(intervals=intervals, cpu=(c1 - c0) / wall, fps=len(intervals) / wall,
               **{k: (others1[k] - others0[k]) / wall for k in context})
    if by_thread:
        res["threads"] = {k: (v - threads0.get(k, 0.0)) / wall for k, v in threads1.items()}
    if timed:
        res["timed"] = after
    return res


def quantile(v, q):
    v = sorted(v)
    if not v:
        return 0.0
    at = q * (len(v) - 1)
    lo = int(at)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (at - lo)


def alternate(progs, rounds, measure):
    """measure(name, argv) of every (name, argv) in `progs`, `rounds` times each, in turn (the
    order reversed every other round); returns {name: [result per round]}."""
    results = {name: [] for name, _ in progs}
    for r in range(rounds):
        for name, argv in (progs if r % 2 == 0 else progs[::-1]):
            res = measure(name, argv)
            if len(res["intervals"]) < 2:
                raise SystemExit(f"{name}: fewer than 3 swaps")
            results[name].append(res)
    return results


def compare(bench_dir, repo, x, tmp, seconds, rounds=1):
    """Every built program on the X server; returns {name: [result per round]}."""
    run_dir = shell_config.make_run_dir(repo, os.path.join(tmp, "paced"), shell_config.PACED)
    log = os.path.join(tmp, "swaps.log")

    def measure(name, argv):
        env = x.env(LD_PRELOAD=preload(argv[0], bench_dir), TOLVAR_SWAP_LOG=log)
        return run_one(argv, env, run_dir, seconds, log, {"xcpu": x.xorg.pid})

    return alternate(programs(bench_dir, repo), rounds, measure)


def summary_rows(results):
    """One row per program: all its rounds' intervals pooled."""
    rows = []
    for name, runs in results.items():
        iv = [i for r in runs for i in r["intervals"]]
        rows.append(dict(name=name, median=quantile(iv, 0.5), p99=quantile(iv, 0.99),
                         cpu=sum(r["cpu"] for r in runs) / len(runs),
                         xcpu=sum(r["xcpu"] for r in runs) / len(runs),
                         fps=sum(r["fps"] for r in runs) / len(runs), n=len(iv)))
    return rows


def against_peers(shell, peers, period):
    """The shell's row against the peers' in the goals' terms, as one sentence's end."""
    best_p99 = min(r["p99"] for r in peers)
    least_cpu = min(r["cpu"] for r in peers)
    return (f"median {shell['median'] - period:+.3f} ms from the target, 99th percentile "
            f"{shell['p99'] - period:+.3f} ms from it and {shell['p99'] / best_p99:.3f} of the "
            f"best peer's, CPU time {shell['cpu'] / least_cpu:.3f} of the least peer's.")


def target_lines(period, load):
    """The target and the machine's load around a comparison."""
    return ["", f"Target: {period:.3f} ms. Load average over one minute {load[0]:.1f} at its "
            f"start and {load[1]:.1f} at its end.", ""]


def write_plot(path, results, title=None):
    try:
        import matplotlib
    except ImportError:
        raise SystemExit(f"{sys.executable} has no matplotlib: run with Debian's /usr/bin/python3 "
                         "and install python3-matplotlib (scripts/deps.sh bench does)")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(9, 4.8), dpi=100)
    period = 1000.0 / RATE
    for name, runs in results.items():
        iv = sorted(i for r in runs for i in r["intervals"])
        # Empirical distribution: the share of intervals at or below each length.
        ax.step(iv, [(k + 1) / len(iv) for k in range(len(iv))], where="post", label=name)
    ax.axvline(period, color="grey", linestyle=":", linewidth=1)
    ax.set_xscale("log")
    ax.set_xlabel("interval between buffer swaps (ms, log scale); dotted: 16.667 ms")
    ax.set_ylabel("share of intervals at or below")
    ax.set_title(title or f"Paced at {RATE} frames a second, zoom {ZOOM}: intervals between swaps")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)
