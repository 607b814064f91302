"""What music costs a paced game on Linux: skiff (examples/skiff) with its music playing against
the same game silent (its config without the music key), started by a key and left at its own
pacing (its config names no frameRate), in rounds that alternate the two, on the end-to-end
suite's X server. The game plays to a PulseAudio server of the run's own with one null sink;
after each timed window the sink's monitor is read back, so that a run counts only when the
music was heard (or, silent, nothing was).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import paced  # noqa: E402

# The sink's monitor, read after each timed window: long enough to hold the music's swell (it
# rises from silence once a second); its loudest sample, full scale 1.
LISTEN_S = 1.2
# The music's loudest samples are about 0.2 of full scale: well above HEARD; silence is 0.
HEARD = 0.02
SILENT = 1e-3

PA_CONFIG = """\
load-module module-null-sink sink_name=bench rate=44100
load-module module-native-protocol-unix auth-anonymous=1 socket={socket}
set-default-sink bench
"""


def without_music(ini):
    """skiff's config.ini without [Skiff] music, so that no music plays."""
    out, section, dropped = [], "", False
    for ln in ini.splitlines(keepends=True):
        s = ln.strip()
        if s.startswith("[") and s.endswith("]"):
            section = s[1:-1]
        elif section == "Skiff" and "=" in s and not s.startswith("#") \
                and s.split("=", 1)[0].strip() == "music":
            dropped = True
            continue
        out.append(ln)
    if not dropped:
        raise SystemExit("skiff's config.ini has no [Skiff] music")
    return "".join(out)


def peak_s16(raw):
    """The loudest sample of signed 16-bit little-endian audio, full scale 1."""
    n = len(raw) // 2
    if n == 0:
        return 0.0
    samples = memoryview(raw[:2 * n]).cast("h")
    return max(abs(min(samples)), max(samples)) / 32768.0


def heard_problem(name, peak, music):
    """Why a run does not count, or None: music heard when it plays, silence when not."""
    if music and peak <= HEARD:
        return f"{name}: the sink's loudest sample {peak:.4f}, want above {HEARD} with music"
    if not music and peak > SILENT:
        return f"{name}: the sink's loudest sample {peak:.4f}, want silence without music"
    return None


def ratios(results, over, under):
    """The ratio of CPU seconds per second, `over` / `under`, of each round (a round runs both);
    with their median, least and greatest."""
    pairs = list(zip(results[over], results[under]))
    if not pairs or any(b["cpu"] <= 0 for _, b in pairs):
        raise SystemExit(f"no round to compare {over} with {under}")
    each = [a["cpu"] / b["cpu"] for a, b in pairs]
    return dict(each=each, median=paced.quantile(each, 0.5), min=min(each), max=max(each))


class PulseNullSink:
    """A PulseAudio server of the run's own, in a folder of its own, with one null sink."""

    def __init__(self, where):
        self.dir = where
        self.socket = os.path.join(where, "native")
        self.proc = None

    def env(self):
        return {"PULSE_SERVER": f"unix:{self.socket}"}

    def _pulse_env(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.dir, HOME=self.dir, **self.env())
        env.pop("DISPLAY", None)
        return env

    def __enter__(self):
        if not shutil.which("pulseaudio") or not shutil.which("parec"):
            raise SystemExit("pulseaudio and parec are missing: install pulseaudio and "
                             "pulseaudio-utils (scripts/deps.sh bench does)")
        conf = os.path.join(self.dir, "bench.pa")
        with open(conf, "w") as f:
            f.write(PA_CONFIG.format(socket=self.socket))
        self.log = open(os.path.join(self.dir, "pulseaudio.log"), "w")
        self.proc = subprocess.Popen(["pulseaudio", "-n", "-F", conf, "--daemonize=no",
                                      "--exit-idle-time=-1", "--log-target=stderr"],
                                     env=self._pulse_env(), stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 10.0
        while subprocess.run(["pactl", "info"], env=self._pulse_env(), capture_output=True,
                             timeout=5).returncode != 0:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                with open(os.path.join(self.dir, "pulseaudio.log")) as f:
                    raise SystemExit(f"pulseaudio -F {conf} did not start: {f.read()[-2000:]}")
            time.sleep(0.1)
        return self

    def listen(self, seconds):
        """The loudest sample the sink plays over `seconds`."""
        proc = subprocess.Popen(["parec", "--raw", "--format=s16le", "--channels=2",
                                 "--rate=44100", "--latency-msec=20", "-d", "bench.monitor"],
                                env=self._pulse_env(), stdout=subprocess.PIPE)
        time.sleep(seconds)
        proc.terminate()
        raw = proc.communicate(timeout=5)[0]
        return peak_s16(raw)

    def __exit__(self, *exc):
        if self.proc is not None:
            paced.end(self.proc)
            self.proc = None
            self.log.close()


def run_dirs(skiff, tmp):
    """A folder of skiff's files for each way, "music" and "silent"; {name: folder}."""
    src = os.path.dirname(skiff)
    with open(os.path.join(src, "config.ini")) as f:
        ini = f.read()
    dirs = {}
    for name, text in (("music", ini), ("silent", without_music(ini))):
        where = os.path.join(tmp, f"skiff-{name}")
        shutil.copytree(src, where, ignore=shutil.ignore_patterns(
            "CMakeFiles", "*.cmake", "Makefile", "skiff", "skiff-licenses", "*.desktop"))
        with open(os.path.join(where, "config.ini"), "w") as f:
            f.write(text)
        dirs[name] = where
    return dirs


def compare(skiff, bench_dir, x, tmp, seconds, rounds):
    """skiff with music and silent (the swap shim from `bench_dir`), `rounds` rounds of `seconds` each, alternating; returns
    {name: [result per round]}, each result with "heard" (the sink's loudest sample) and
    "pulse" (the sound server's CPU seconds per second)."""
    dirs = run_dirs(skiff, tmp)
    log = os.path.join(tmp, "swaps.log")
    out = os.path.join(tmp, "skiff.out")
    pulse_dir = tempfile.mkdtemp(prefix="pulse-", dir=tmp)
    with PulseNullSink(pulse_dir) as pulse:

        def measure(name, argv):
            env = x.env(LD_PRELOAD=paced.preload(argv[0], bench_dir), TOLVAR_SWAP_LOG=log,
                        **pulse.env())
            res = paced.run_one(argv, env, dirs[name], seconds, log,
                                {"xcpu": x.xorg.pid, "pulse": pulse.proc.pid},
                                started=lambda: x.run("xdotool", "key", "x"),
                                timed=lambda: pulse.listen(LISTEN_S), stdout=out)
            with open(out) as f:
                text = f.read()
            if "skiff: start" not in text:
                raise SystemExit(f"skiff ({name}) did not start on its key: {text[-1500:]}")
            problem = heard_problem(name, res["timed"], name == "music")
            if problem:
                raise SystemExit(problem)
            res["heard"] = res.pop("timed")
            res["log"] = text
            return res

        return paced.alternate([("music", [skiff]), ("silent", [skiff])], rounds, measure)


def lines(results, seconds, load, commit):
    """bench.md's section of the comparison."""
    r = ratios(results, "music", "silent")
    mean = {name: {k: sum(run[k] for run in runs) / len(runs) for k in ("cpu", "pulse", "xcpu",
                                                                        "fps")}
            for name, runs in results.items()}
    log = [ln.removeprefix("> ") for ln in results["music"][0]["log"].splitlines()]
    sound_line = next((ln for ln in log if ln.startswith(("audio: ", "no sound: "))),
                      "no sound line")
    pacing = next((ln for ln in log if ln.startswith("frames ")), "")
    out = [
        "## Music's cost to a paced game",
        "",
        "skiff (`examples/skiff`) started by a key and left at its own pacing (its config names",
        "no `frameRate`), with its music playing (`[Skiff] music = tide.ogg`, looping) against",
        "the same game silent (that config key left out), in rounds that alternate the two, each",
        f"{seconds:g} s after {paced.SETTLE_S:g} s untimed, on the frame-loop benchmark's X "
        "server. The game plays",
        "to a PulseAudio server of the run's own with one null sink (`bench/sound.py`); after",
        f"each timed window the sink's monitor is read for {LISTEN_S:g} s: every music round's "
        f"loudest",
        f"sample is above {HEARD}, every silent one's at most {SILENT}. CPU time is the game's "
        "process,",
        "all threads (the library's mixer and stream threads included), from `/proc`.",
        f"The game's log: `{sound_line}`" + (f", `{pacing}`." if pacing else "."),
        "",
        "| | CPU s per s | sound server CPU s per s | X server CPU s per s | Frames a second "
        "| Loudest sample |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for name in ("music", "silent"):
        m = mean[name]
        peaks = [run["heard"] for run in results[name]]
        out.append(f"| {name} | {m['cpu']:.4f} | {m['pulse']:.4f} | {m['xcpu']:.4f} | "
                   f"{m['fps']:.1f} | {min(peaks):.3f}-{max(peaks):.3f} |")
    out += [
        "",
        f"**Music / silent, the game's CPU s per s: median {r['median']:.3f}, least "
        f"{r['min']:.3f}, greatest {r['max']:.3f}** ({len(r['each'])} rounds: "
        + ", ".join(f"{v:.3f}" for v in r["each"]) + ").",
        "",
        f"Load average over one minute {load[0]:.1f} at its start and {load[1]:.1f} at its end; "
        f"commit {commit}.",
        "",
    ]
    return out
