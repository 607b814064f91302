"""The example game in examples/skiff: its sprite read back from the window, its sound recorded
from a PulseAudio server of the case's own, a start with no sound device, the name typed with
the shell's keys among the letters, and a gamepad plugged in while it runs. Each run is in a
copy of the game's folder (config.ini, its data and the font beside the program). Run with
--exe pointing at a skiff build (build/examples/skiff/skiff, or skiff.exe with --wine) and
--group skiff."""

import math
import os
import re
import shutil
import struct
import subprocess
import time

import harness
from cases_input import (ABS_X, BTN_SOUTH, EV_ABS, EV_KEY, PAD_NAME, UinputPad,
                         uinput_unavailable)
from harness import App, case, check, check_log, game_log, holds, wait_for
from pixels import decode_png
from xserver import spawn, stop_process

# What skiff draws and where (examples/skiff/Skiff.cpp, config.ini).
WATER = (20, 60, 110)
SCREEN = (160, 120)
ZOOM = 4
BOAT_SIDE = 16
BOAT_START = ((SCREEN[0] - BOAT_SIDE) // 2, (SCREEN[1] - BOAT_SIDE) // 2)


class Skiff(App):
    first_frame = WATER


def _config(music=True, title=None):
    """The game's own config.ini with the run's title, and without its music when asked."""
    with open(os.path.join(harness.PROGRAM_FOLDER, "config.ini"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    for line in lines:
        key = line.partition("=")[0].strip()
        if key == "title":
            line = f"title = {title}"
        elif key == "music" and not music:
            continue
        out.append(line)
    text = "\n".join(out) + "\n"
    check(("music = " in text) == music, f"config.ini's music key is not as the case needs:\n"
          f"{text}")
    return text


def _game(t, music=True, env=None):
    """A run of skiff in a copy of its folder (not started)."""
    app = Skiff(t, font=None, config=False, env=env)
    app.title = app.tag
    with open(os.path.join(app.dir, "config.ini"), "w", encoding="utf-8") as f:
        f.write(_config(music, app.tag))
    exe = os.path.basename(t.exe)
    for name in os.listdir(harness.PROGRAM_FOLDER):
        src = os.path.join(harness.PROGRAM_FOLDER, name)
        if name in ("config.ini", exe) or name.startswith(("CMakeFiles", "cmake_", "Makefile")):
            continue
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(app.dir, name))
        else:
            shutil.copy(src, os.path.join(app.dir, name))
    return app


def _boat_png(app):
    """boat.png as the game's folder holds it: (width, height, RGBA tuples row by row)."""
    with open(os.path.join(app.dir, "boat.png"), "rb") as f:
        w, h, pixels = decode_png(f.read())
    return w, h, pixels


def boat_on_water(side, pixels, background=WATER):
    """What each logical pixel of the sprite shows drawn on the water: its colour where opaque,
    the water where clear, and the blend between (the library's premultiplied alpha)."""
    out = []
    for p in pixels:
        a, r, g, b = p >> 24, p >> 16 & 255, p >> 8 & 255, p & 255
        out.append(tuple((c * a + w * (255 - a) + 127) // 255
                         for c, w in zip((r, g, b), background)))
    check(len(out) == side * side, f"boat.png is not {side} x {side}")
    return out


class Differences(list):
    """The pixels that differ, shown by their count and the first few in a failed wait."""

    def __repr__(self):
        return f"{len(self)} pixels differ: " + "; ".join(self[:4])


def sprite_differences(shot, origin, logical, side, expected, zoom=ZOOM, margin=1):
    """Where the screenshot differs from the sprite drawn at logical (x, y) of a buffer shown
    at origin enlarged zoom times, with `margin` logical pixels of water around it: every
    display pixel is compared. A list of texts, empty when it matches."""
    bad = Differences()
    lx0, ly0 = logical
    for ly in range(ly0 - margin, ly0 + side + margin):
        for lx in range(lx0 - margin, lx0 + side + margin):
            inside = lx0 <= lx < lx0 + side and ly0 <= ly < ly0 + side
            want = expected[(ly - ly0) * side + (lx - lx0)] if inside else WATER
            for dy in range(zoom):
                for dx in range(zoom):
                    x, y = origin[0] + lx * zoom + dx, origin[1] + ly * zoom + dy
                    got = shot.get(x, y) if shot.covers(x, y) else None
                    if got != want:
                        bad.append(f"logical ({lx}, {ly}) display ({x}, {y}): {got}, "
                                   f"want {want}")
    return bad


def _boat_column(shot, client, y, expected):
    """The logical column of the sprite's left edge, read from the first opaque colour of its
    top row that has one, or None when that colour is not on whole logical pixels."""
    side = BOAT_SIDE
    for row in range(side):
        for col in range(side):
            colour = expected[row * side + col]
            if colour != WATER:
                yy = client.y + (y + row) * ZOOM
                runs = shot.runs(yy, colour)
                if not runs:
                    return None
                dx = runs[0][0] - client.x - col * ZOOM
                return dx // ZOOM if dx % ZOOM == 0 else None
    return None


def _start(app):
    app.start()
    app.window()
    return app.wait_windowed(SCREEN[0] * ZOOM, SCREEN[1] * ZOOM)


def _wait_sprite(app, client, logical, expected, what):
    def probe():
        shot = app.shot()
        if shot is None:
            return ["no screenshot"]
        return sprite_differences(shot, (client.x, client.y), logical, BOAT_SIDE, expected)
    wait_for(what, probe, lambda bad: not bad, alive=app.alive,
             interval=0.1)


def _log_has(app, line, timeout=10.0):
    wait_for(f"{line!r} in the log", lambda: app.output, lambda out: f"> {line}\n" in out,
             timeout=timeout, alive=app.alive)


@case("skiff")
def sprite_pixels(t):
    """At the title the boat shows as boat.png enlarged 4 times, pixel for pixel, centred at
    logical (72, 52) with water all round; Right held after the start moves it right by whole
    logical pixels, on the same row, still pixel-exact."""
    app = _game(t, music=False)
    client = _start(app)
    expected = boat_on_water(BOAT_SIDE, _boat_png(app)[2])
    _wait_sprite(app, client, BOAT_START, expected, f"the boat at logical {BOAT_START}")
    app.press("Shift_L")
    _log_has(app, "skiff: start")
    app.press("Right", hold=0.5)

    def moved():
        shot = app.shot()
        return shot and _boat_column(shot, client, BOAT_START[1], expected)
    x = wait_for("the boat to the right of its start, its colours on whole logical pixels", moved,
                 lambda x: x is not None and x > BOAT_START[0], alive=app.alive)
    # Standing still once the key is up: read it again until two looks agree.
    x = holds("the boat standing still", moved, lambda now: now == x, duration=0.3,
              alive=app.alive)
    _wait_sprite(app, client, (x, BOAT_START[1]), expected,
                 f"the boat whole at logical ({x}, {BOAT_START[1]})")
    check(app.quit() == 0, f"exit status {app.rc}")
    check_log(app, game_log("> skiff: start\n"))


# -- sound ------------------------------------------------------------------------------------

RATE = 44100
BLOCK = RATE // 20  # 50 ms of mono 16-bit samples
# RMS of a 50 ms block, in 16-bit steps: a null sink with nothing playing gives exact zeros,
# and the bell starts near 18000, the music's swell passes 2000 within its first half-second.
SILENT = 8
LOUD = 500
SINK = "skiff_e2e"


class PulseServer:
    """A PulseAudio server of the case's own, on a socket in the case's folder, with one null
    sink, and parec recording that sink's monitor into a file. As root it needs no --system:
    it warns and runs, its runtime and config folders under the case's, and it takes clients
    without a cookie (auth-anonymous)."""

    def __init__(self, t):
        self.t = t
        self.dir = os.path.join(t.dir, f"pulse{t.next_id()}")
        self.socket = os.path.join(self.dir, "native")
        self.recording = os.path.join(self.dir, "monitor.raw")
        self.server = None
        self.parec = None

    @property
    def address(self):
        return f"unix:{self.socket}"

    def _env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER")}
        env.update(HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   XDG_RUNTIME_DIR=os.path.join(self.dir, "run"),
                   PULSE_RUNTIME_PATH=os.path.join(self.dir, "run"))
        return env

    def __enter__(self):
        os.makedirs(os.path.join(self.dir, "run"))
        script = os.path.join(self.dir, "server.pa")
        with open(script, "w") as f:
            f.write(f"load-module module-null-sink sink_name={SINK} rate={RATE}\n"
                    f"load-module module-native-protocol-unix socket={self.socket} "
                    "auth-anonymous=1\n"
                    f"set-default-sink {SINK}\n")
        try:
            with open(os.path.join(self.dir, "server.log"), "wb") as log:
                self.server = spawn(["pulseaudio", "-n", "-F", script, "--exit-idle-time=-1",
                                     "--daemonize=no", "--use-pid-file=no",
                                     "--log-target=stderr"], env=self._env(), stdout=log,
                                    stderr=log)
            self.t.clients.append(self.server)
            env = dict(self._env(), PULSE_SERVER=self.address)
            wait_for("the PulseAudio server to answer", lambda: subprocess.run(
                ["pactl", "info"], env=env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0, alive=self._alive)
            with open(self.recording, "wb") as out:
                self.parec = spawn(["parec", "--raw", f"--device={SINK}.monitor",
                                    "--format=s16le", f"--rate={RATE}", "--channels=1",
                                    "--latency-msec=20"], env=env, stdout=out,
                                   stderr=subprocess.DEVNULL)
            self.t.clients.append(self.parec)
            # The null sink plays silence in real time: the file grows from the first moment.
            wait_for("parec to record the sink's monitor", lambda: os.path.getsize(
                self.recording) >= 2 * BLOCK, alive=self._alive)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        stop_process(self.parec)
        stop_process(self.server)

    def _alive(self):
        for name, proc in (("pulseaudio", self.server), ("parec", self.parec)):
            if proc is not None and proc.poll() is not None:
                with open(os.path.join(self.dir, "server.log"), errors="replace") as f:
                    raise harness.Failure(f"{name} exited with status {proc.returncode}; the "
                                          f"server's log:\n{f.read()[-1500:]}")

    def mark(self):
        """Where the recording stands now, in bytes."""
        self._alive()
        return os.path.getsize(self.recording) // 2 * 2

    def levels(self, start, end=None):
        """The RMS of each whole 50 ms block recorded from byte `start` (to `end`)."""
        with open(self.recording, "rb") as f:
            f.seek(start)
            data = f.read() if end is None else f.read(end - start)
        return block_levels(data)


def block_levels(data, block=BLOCK):
    """RMS of each whole block of 16-bit little-endian mono samples."""
    out = []
    for i in range(0, len(data) // 2 // block):
        samples = struct.unpack_from(f"<{block}h", data, i * block * 2)
        out.append(math.sqrt(sum(s * s for s in samples) / block))
    return out


def _silent_for(app, pulse, seconds, what):
    start = pulse.mark()
    holds(what, lambda: max(pulse.levels(start), default=0.0), lambda level: level < SILENT,
          duration=seconds * harness.DEADLINE_SCALE, interval=0.1, alive=app.alive)
    levels = pulse.levels(start)
    check(len(levels) >= seconds * 20 * 0.8, f"{what}: only {len(levels)} blocks recorded in "
          f"{seconds:g} s")


def _sound_within(app, pulse, start, seconds, what):
    return wait_for(what, lambda: max(pulse.levels(start), default=0.0),
                    lambda level: level >= LOUD, timeout=seconds, interval=0.05,
                    alive=app.alive)


@case("skiff")
def sound_recorded(t):
    """Through a PulseAudio null sink of the case's own, recorded from its monitor. Without
    music: silent at the title and after the start, then Space rings the bell: sound within
    its time. With the music: silent at the title, sound once a key starts the game."""
    driver = "directsound" if t.wine else "pulseaudio"
    sound_line = f"> audio: {driver}, 44100 Hz, 16 samples reserved\n"
    for label, music in (("bell, no music", False), ("music", True)):
        with t.row(label), PulseServer(t) as pulse:
            app = _game(t, music=music, env=dict(t.x.env(), PULSE_SERVER=pulse.address))
            _start(app)
            check(sound_line in app.output,
                  f"want the line {sound_line!r}; log:\n{app.output}stderr:\n{app.errors}")
            _silent_for(app, pulse, 1.0, "silence at the title")
            started = pulse.mark()
            app.press("Shift_L")
            _log_has(app, "skiff: start")
            if music:
                _sound_within(app, pulse, started, 3.0, "the music after the start")
                middle = "> skiff: start\n"
            else:
                _silent_for(app, pulse, 1.0, "silence after the start, no music")
                rung = pulse.mark()
                app.press("space")
                _log_has(app, "skiff: bell (space)")
                # The bell lasts 0.6 s; the recording's latency is tens of milliseconds.
                _sound_within(app, pulse, rung, 1.5, "the bell after Space")
                middle = "> skiff: start\n> skiff: bell (space)\n"
            check(app.quit() == 0, f"exit status {app.rc}")
            check_log(app, re.compile(re.escape(harness.GAME_LOG_START + sound_line + middle
                                                + harness.GAME_LOG_END)))


# -- no sound device --------------------------------------------------------------------------

# An ALSA configuration that defines no card and no PCM: its default device cannot open.
NO_CARD_ALSA = "# no cards, no PCMs: nothing opens\n"


def _stderr_noise(errors, wine):
    """The lines of standard error a start without sound may not write: none on Linux. Under
    Wine, its own ALSA driver (winealsa.drv) probes the default device after PulseAudio and
    alsa-lib prints each failed lookup there, in the Unix side of Wine that a Windows program
    cannot reach; those lines are Wine's, every other is noise."""
    return [line for line in errors.splitlines()
            if line and not (wine and line.startswith("ALSA lib "))]


@case("skiff")
def no_sound_device(t):
    """No PulseAudio server where PULSE_SERVER points and no ALSA card: one "no sound" line
    after the window's, nothing on standard error (under Wine, nothing but Wine's own ALSA
    probe), the game runs (Space rings the bell in the log) and Escape ends it with status
    0."""
    line = ("> no sound: directsound opens no device; the game runs silent\n" if t.wine else
            "> no sound: neither pulseaudio nor alsa opens a device; the game runs silent\n")
    nowhere = f"unix:{os.path.join(t.dir, 'no-server', 'native')}"
    alsa_conf = os.path.join(t.dir, "alsa.conf")
    with open(alsa_conf, "w") as f:
        f.write(NO_CARD_ALSA)
    rows = [
        # label, environment added
        ("the system's ALSA", {"PULSE_SERVER": nowhere}),
        ("an ALSA configuration with no card", {"PULSE_SERVER": nowhere,
                                                 "ALSA_CONFIG_PATH": alsa_conf}),
    ]
    for label, extra in rows:
        if label == "the system's ALSA" and os.path.exists("/dev/snd"):
            t.skipped.append(f"[{label}] not run: this machine has /dev/snd, a card may open")
            continue
        with t.row(label):
            app = _game(t, music=True, env=dict(t.x.env(), **extra))
            _start(app)
            app.press("Shift_L")
            _log_has(app, "skiff: start")
            app.press("space")
            _log_has(app, "skiff: bell (space)")
            check(app.quit() == 0, f"exit status {app.rc}")
            check_log(app, re.compile(re.escape(harness.GAME_LOG_START + line
                                                + "> skiff: start\n> skiff: bell (space)\n"
                                                + harness.GAME_LOG_END)))
            check(not _stderr_noise(app.errors, bool(t.wine)),
                  f"standard error holds more than it may:\n{app.errors[-1500:]}")


# -- keys and text ----------------------------------------------------------------------------

@case("skiff")
def name_typed_between_the_shell_keys(t):
    """"Ann" typed, Alt+Enter twice (full-screen and back), Alt+2 (the window at zoom 2),
    BackSpace, "a" and Enter: the game logs the name 'Ana', with no Enter of Alt+Enter and no
    2 of Alt+2 in it, while the display does switch."""
    app = _game(t, music=False)
    _start(app)
    app.press("Shift_L")
    _log_has(app, "skiff: start")
    t.x.run("xdotool", "type", "--delay", "80", "Ann")
    app.press("alt", "Return")
    app.wait_fullscreen(0)
    # Alt+1..4 sets the window's zoom: back to the window first, where it shows.
    app.press("alt", "Return")
    app.wait_windowed(SCREEN[0] * ZOOM, SCREEN[1] * ZOOM)
    app.press("alt", "2")
    app.wait_windowed(SCREEN[0] * 2, SCREEN[1] * 2)
    app.press("BackSpace")
    t.x.run("xdotool", "type", "--delay", "80", "a")
    app.press("Return")
    wait_for("a name in the log", lambda: app.output, lambda out: "skiff: name" in out,
             alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")
    check_log(app, game_log("> skiff: start\n> skiff: name 'Ana'\n"))


# -- a gamepad --------------------------------------------------------------------------------

@case("skiff")
def gamepad_plugged_in_while_running(t):
    """A pad made through uinput at the title: the shell logs it as pad 0, its first button
    starts the game and then rings the bell as pad 0's, and its stick pushed right moves the
    boat right; the pad removed is logged, and Escape ends the game with status 0."""
    why = uinput_unavailable()
    if why:
        t.skipped.append(f"[gamepad] not run: {why}")
        return
    app = _game(t, music=False)
    client = _start(app)
    expected = boat_on_water(BOAT_SIDE, _boat_png(app)[2])
    with UinputPad() as pad:
        _log_has(app, f"gamepad 0 connected: {PAD_NAME}")
        for line in ("skiff: start", "skiff: bell (pad 0)"):
            pad.emit(EV_KEY, BTN_SOUTH, 1)
            time.sleep(0.15)
            pad.emit(EV_KEY, BTN_SOUTH, 0)
            _log_has(app, line)
        pad.emit(EV_ABS, ABS_X, 32767)
        time.sleep(0.5)
        pad.emit(EV_ABS, ABS_X, 0)

        def column():
            shot = app.shot()
            return shot and _boat_column(shot, client, BOAT_START[1], expected)
        wait_for("the boat to the right of its start", column,
                 lambda x: x is not None and x > BOAT_START[0], alive=app.alive)
    _log_has(app, f"gamepad 0 disconnected: {PAD_NAME}")
    check(app.quit() == 0, f"exit status {app.rc}")
