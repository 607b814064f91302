"""Building blocks of the end-to-end cases: running the program in its own working
directory, finding its window, pressing keys, reading pixels, and waiting by polling.
"""

import contextlib
import os
import re
import shutil
import subprocess
import time
from collections import namedtuple

import bitmapfont
from pixels import decode_png
from xserver import MONITORS, XError, spawn, stop_process

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TTF = os.path.join(REPO, "assets", "fonts", "DejaVuSans.ttf")

# What the test scene draws.
BACKGROUND = (0, 20, 40)
FRAME = (200, 200, 100)
WHITE = (250, 250, 250)  # line 1, monitor
CYAN = (0, 250, 250)  # lines 2 and 3, position and size
RED = (200, 100, 80)  # line 4, Alt+Enter
PINK = (200, 100, 180)  # line 5, Alt+1/2/3/4

# The frame loop polls the key state once a frame; a key held this long is seen.
KEY_HOLD = 0.15
# How long "nothing changes" is watched for after a key press that must do nothing.
QUIET = 0.8
# How long a window must keep its place and size before it counts as placed.
SETTLE = 0.3

Rect = namedtuple("Rect", "x y w h")
MONITOR_RECTS = [Rect(*m) for m in MONITORS]


class Failure(AssertionError):
    """A case saw something other than what the user should see."""


def check(cond, message):
    if not cond:
        raise Failure(message)


# The folder the program under test was built in, beside its own files (config.ini, data):
# run.py runs a copy of the program alone.
PROGRAM_FOLDER = None

# Every wait's deadline is multiplied by this: a program under Wine (tests/e2e/wine.py) takes
# seconds where the native one takes a frame.
DEADLINE_SCALE = 1.0


def wait_for(what, probe, ok=bool, timeout=10.0, interval=0.05, alive=None):
    """Polls probe() until ok(value) holds and returns that value; fails after timeout.
    alive() is called on every round so a dead program fails the wait at once."""
    timeout *= DEADLINE_SCALE
    deadline = time.monotonic() + timeout
    while True:
        if alive:
            alive()
        value = probe()
        if ok(value):
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}; last seen: {value!r}")
        time.sleep(interval)


def holds(what, probe, ok, duration=QUIET, interval=0.05, alive=None):
    """Checks ok(probe()) on every sample for `duration` seconds (for what must not change)."""
    start = time.monotonic()
    samples = 0
    while True:
        if alive:
            alive()
        value = probe()
        samples += 1
        if not ok(value):
            raise Failure(f"{what} did not hold: saw {value!r} "
                          f"after {time.monotonic() - start:.2f} s")
        if time.monotonic() - start >= duration and samples >= 3:
            return value
        time.sleep(interval)


def config_text(settings):
    """config.ini text; settings maps "title" and "Section.key" to values, None drops a key."""
    base = {
        "title": "tolvar",
        "Screen.monitor": "0",
        "Screen.fullscreen": "0",
        "Screen.zoom": "2",
        "Screen.screenW": "320",
        "Screen.screenH": "240",
        "Style.mainFont": "DejaVuSans.ttf",
        "Style.sizeFont": "10",
    }
    base.update(settings)
    sections = {}
    for name, value in base.items():
        section, _, key = name.rpartition(".")
        sections.setdefault(section, [])
        if value is not None:
            sections[section].append(f"{key} = {value}")
    lines = list(sections.pop(""))
    for section, entries in sections.items():
        lines += ["", f"[{section}]"] + entries
    return "\n".join(lines) + "\n"


class App:
    """One run of the program in a fresh working directory of its own."""

    # A colour the program's first frame shows (the test scene's outline).
    first_frame = FRAME

    def __init__(self, t, settings=None, font="ttf", config=None, env=None, argv_prefix=(),
                 argv=None, stdout=None):
        self.t = t
        self.n = t.next_id()
        self.tag = f"tolvar-e2e-{self.n}"
        self.dir = os.path.join(t.dir, f"run{self.n}")
        os.makedirs(self.dir)
        settings = dict(settings or {})
        settings.setdefault("title", self.tag)
        if settings["title"] is not None:
            # A case may spell out a title around the run's tag, which finds the window.
            settings["title"] = settings["title"].replace("{tag}", self.tag)
        self.title = settings["title"]
        if font == "ttf":
            shutil.copy(TTF, os.path.join(self.dir, "DejaVuSans.ttf"))
        elif font == "bitmap":
            bitmapfont.write_font(os.path.join(self.dir, "font.png"))
            settings.setdefault("Style.mainFont", "font.png")
        if config is None:
            config = config_text(settings)
        if config is not False:
            with open(os.path.join(self.dir, "config.ini"), "w") as f:
                f.write(config)
        self.env = env
        self.argv_prefix = list(argv_prefix)
        # The whole command, where it is not the program itself (a desktop entry's Exec).
        self.argv = argv
        # Where standard output goes: None for the run's stdout.txt, a path (/dev/full) or
        # subprocess.PIPE, read by the case from proc.stdout.
        self.stdout = stdout
        self.proc = None
        self.wid = None
        self.started = None
        self.rc = None
        self.elapsed = None

    # -- process -----------------------------------------------------------

    def start(self):
        self.stdout_path = os.path.join(self.dir, "stdout.txt")
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        with open(self.stdout_path, "wb") as log, open(self.stderr_path, "wb") as err:
            out = log
            if self.stdout is subprocess.PIPE:
                out = subprocess.PIPE
            elif self.stdout is not None:
                out = open(self.stdout, "wb")
            self.started = time.monotonic()
            env = self.env if self.env is not None else self.t.x.env()
            argv = self.argv or [self.t.exe]
            if self.t.wine:
                env, argv = self.t.wine.env(env), self.t.wine.argv(self.t.exe)
            self.proc = spawn(self.argv_prefix + argv, cwd=self.dir, env=env, stdout=out,
                              stderr=err)
            if out not in (log, subprocess.PIPE):
                out.close()
        self.t.apps.append(self)
        return self

    @property
    def log(self):
        """Standard output as written."""
        with open(self.stdout_path, "rb") as f:
            text = f.read().decode(errors="replace")
        # A Windows program's standard output is in text mode: its lines end in CR LF.
        return self.t.wine.text(text) if self.t.wine else text

    @property
    def output(self):
        """Standard output without the lines that say how frames are paced: they come once the
        first frames are measured, wherever that falls among the others (the `pacing` group
        checks them)."""
        return PACING_LINE.sub("", self.log)

    @property
    def errors(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def alive(self):
        rc = self.proc.poll()
        if rc is not None:
            self._finished(rc)
            raise Failure(f"the program exited with status {rc} while it should be running; "
                          f"stdout:\n{self.output}stderr:\n{self.errors[-2000:]}")

    def _finished(self, rc):
        if self.rc is None:
            self.rc = rc
            self.elapsed = time.monotonic() - self.started

    def wait_exit(self, timeout=10.0, what=None):
        def probe():
            rc = self.proc.poll()
            if rc is not None:
                self._finished(rc)
            return rc
        try:
            wait_for("the program to exit", probe, lambda rc: rc is not None, timeout=timeout)
        except Failure as e:
            raise Failure(f"{what + ': ' if what else ''}{e}; stdout so far:\n{self.output}"
                          f"stderr so far:\n{self.errors[-1500:]}") from None
        return self.rc

    def stop(self):
        if self.proc is not None:
            stop_process(self.proc)

    # -- window ------------------------------------------------------------

    def window(self, timeout=15.0):
        """Waits for the program's window (a viewable client window with our title) to show
        its first frame and hold the keyboard focus; returns its id."""
        pattern = "^" + re.escape(self.tag) + "( |$)" if self.title.startswith(self.tag) \
            else "^" + re.escape(self.title) + "$"

        def find():
            out = self.t.x.run("xdotool", "search", "--onlyvisible", "--name", pattern, check=False)
            ids = out.split()
            return ids[0] if len(ids) == 1 else None
        self.wid = wait_for(f"a window titled {self.title[:60]!r}", find, timeout=timeout,
                            alive=self.alive)
        # The frame loop starts after the font has loaded; a key pressed before its first
        # pass could be missed, so wait until a frame shows.
        wait_for("the first frame", self.shot,
                 lambda s: s is not None and s.contains(self.first_frame),
                 timeout=timeout, interval=0.1, alive=self.alive)
        wait_for("the window to hold the focus", self.focused, timeout=5, alive=self.alive)
        return self.wid

    def focused(self):
        return self.t.x.run("xdotool", "getwindowfocus", check=False).strip() == self.wid

    def geometry(self):
        """The client window's rectangle in desktop pixels (without the window manager's
        frame)."""
        self.alive()
        try:
            out = self.t.x.run("xwininfo", "-id", self.wid)
        except XError as e:
            self.alive()
            raise Failure(f"cannot read the window's geometry: {e}")
        val = {k: int(v) for k, v in re.findall(
            r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out)}
        return Rect(val["Absolute upper-left X"], val["Absolute upper-left Y"],
                    val["Width"], val["Height"])

    def window_title(self):
        return self.t.x.run("xdotool", "getwindowname", self.wid).rstrip("\n")

    def fullscreen_state(self):
        """True when the window manager has the window in its full-screen state."""
        out = self.t.x.run("xprop", "-id", self.wid, "_NET_WM_STATE", check=False)
        return "_NET_WM_STATE_FULLSCREEN" in out

    def mode(self):
        """(full-screen state, client rectangle): what a mode switch changes."""
        return (self.fullscreen_state(), self.geometry())

    def wait_windowed(self, w, h, timeout=10.0):
        """The client rectangle of a w x h window, once it has stood still for SETTLE
        seconds: a window manager may move a window again after giving it its size (kwin
        under Wayland puts its title bar back above a window leaving full-screen a moment
        later), and a rectangle read before that would expect the image in the wrong place."""
        since = {}

        def probe():
            m = self.mode()
            now = time.monotonic()
            if since.get("mode") != m:
                since.update(mode=m, at=now)
            return m, now - since["at"]
        return wait_for(f"a {w}x{h} window standing still", probe,
                        lambda v: not v[0][0] and (v[0][1].w, v[0][1].h) == (w, h)
                        and v[1] >= SETTLE, timeout=timeout, alive=self.alive)[0][1]

    def wait_fullscreen(self, monitor, timeout=10.0):
        return wait_for(f"full-screen on monitor {monitor} {MONITOR_RECTS[monitor]}", self.mode,
                        lambda m: m[0] and m[1] == MONITOR_RECTS[monitor],
                        timeout=timeout, alive=self.alive)[1]

    def frame_extents(self):
        """(left, right, top, bottom): the window manager's frame around the client."""
        out = self.t.x.run("xprop", "-id", self.wid, "_NET_FRAME_EXTENTS", check=False)
        return tuple(int(v) for v in re.findall(r"\d+", out.partition("=")[2])) or (0, 0, 0, 0)

    def move_refused(self, x, y):
        """Why the window manager will not let a program put the client area's top-left
        corner at (x, y), or None when it will."""
        left, right, top, bottom = self.frame_extents()
        geo = self.geometry()
        frame = Rect(x - left, y - top, geo.w + left + right, geo.h + top + bottom)
        return self.t.x.window_manager.refuses_move(frame, MONITOR_RECTS)

    def move(self, x, y):
        """Moves the window so that its client area's top-left corner is at (x, y), and
        returns the client rectangle once the window manager has placed it."""
        # A program's move places the frame (win_gravity NorthWest); the client sits inside
        # it by the frame extents. With static gravity (Wine's windows) it places the client.
        left, _right, top, _bottom = self.frame_extents()
        hints = self.t.x.run("xprop", "-id", self.wid, "WM_NORMAL_HINTS", check=False)
        if "gravity: Static" in hints:
            left, top = 0, 0
        self.t.x.move_window(self.wid, x - left, y - top)
        return wait_for(f"the window's client area at ({x}, {y})", self.geometry,
                        lambda g: (g.x, g.y) == (x, y), timeout=5, alive=self.alive)

    # -- keys --------------------------------------------------------------

    def keydown(self, *keys):
        self.t.x.run("xdotool", "keydown", *keys)

    def keyup(self, *keys):
        self.t.x.run("xdotool", "keyup", *keys)

    def press(self, *keys, hold=None):
        """Presses the keys in order, holds them, and releases them in reverse order.
        xdotool names: alt (left Alt), Return, Escape, space, 1..4."""
        wait_for("the window to hold the focus", self.focused, timeout=5, alive=self.alive)
        self.keydown(*keys)
        # A slow program's frames are as slow as its waits: held longer, a press is seen.
        time.sleep((KEY_HOLD if hold is None else hold) * DEADLINE_SCALE)
        self.keyup(*reversed(keys))

    def end_with(self, key, timeout=10.0):
        """Holds the key until the program exits and returns its status: a press shorter
        than a frame would pass unseen when frames are slow (a compositing window manager
        on a busy machine)."""
        wait_for("the window to hold the focus", self.focused, timeout=5, alive=self.alive)
        self.keydown(key)
        try:
            return self.wait_exit(timeout, what=f"{key} held")
        finally:
            self.keyup(key)

    def quit(self, timeout=10.0):
        return self.end_with("Escape", timeout)

    # -- pixels ------------------------------------------------------------

    def shot(self):
        """What the window shows (the monitor, when full-screen); None while the window
        cannot be read, e.g. in the middle of a mode switch."""
        try:
            return self.t.screenshot(self.wid)
        except (XError, ValueError):
            pass
        try:
            # X cannot dump a window that is partly off the screen; the root it can.
            return self.t.screenshot()
        except (XError, ValueError):
            return None

    def wait_image(self, rect, scale, screen=(320, 240), overlay=None, timeout=10.0):
        """Waits until the buffer shows with its top-left corner at rect's, enlarged `scale`
        times, and, given `overlay`, the overlay reads those lines with the suite's bitmap
        font; returns the screenshot. rect None: wherever the window's client area stands
        at each look (a window manager may still be nudging a window just resized)."""
        W, H = screen
        follow = rect is None

        def probe():
            nonlocal rect
            if follow:
                rect = self.geometry()
            shot = self.shot()
            problems = image_problems(shot, rect.x, rect.y, scale, W, H)
            if not problems and overlay is not None:
                got = read_overlay(shot, (rect.x, rect.y), scale, W, H)
                if got != overlay:
                    problems = [f"the overlay reads {got}"]
            return Seen(shot, problems)
        where = "in the window" if follow else f"at ({rect.x}, {rect.y})"
        want = f"the {W}x{H} image {where} enlarged {scale}x" + \
            (f" with the overlay {overlay}" if overlay else "")
        return wait_for(want, probe, lambda seen: not seen.problems, timeout=timeout,
                        interval=0.1, alive=self.alive).shot


class Seen:
    """A screenshot with what is wrong in it; shown by its problems in failure messages."""

    def __init__(self, shot, problems):
        self.shot = shot
        self.problems = problems

    def __repr__(self):
        where = ""
        if self.shot is not None:
            s = self.shot
            span = locate_image(s, Rect(s.left, s.top, s.width, s.height))
            where = f"; frame-coloured pixels span (x, y, w, h) {span}"
        return "; ".join(self.problems) + where


def image_problems(shot, x, y, s, W, H):
    """What is wrong with the W x H buffer shown at (x, y) enlarged s times; [] if nothing.

    The buffer's hairline frame covers its top row and left column; inside it is the
    background. Each logical pixel must be an s x s block."""
    problems = []

    if shot is None:
        return ["no screenshot"]

    def px(sx, sy):
        return shot.get(sx, sy) if shot.covers(sx, sy) else None
    # Top edge: exactly W*s frame-coloured pixels from x, s rows deep.
    for yy in (y, y + s - 1):
        run = [r for r in shot.runs(yy, FRAME) if r[0] <= x < r[0] + r[1]]
        if not run or run[0] != (x, W * s):
            problems.append(f"top edge row {yy}: frame run {run[0] if run else None}, "
                            f"want ({x}, {W * s})")
    if px(x + W * s // 2, y + s) == FRAME:
        problems.append(f"top edge thicker than {s} rows")
    # Left edge: s columns, H*s rows.
    for xx in (x, x + s - 1):
        for yy in (y, y + H * s // 2, y + H * s - 1):
            if px(xx, yy) != FRAME:
                problems.append(f"left edge pixel ({xx}, {yy}) is {px(xx, yy)}, want {FRAME}")
    if px(x - 1, y + H * s // 2) == FRAME or px(x + s, y + H * s // 2) == FRAME:
        problems.append(f"left edge is not exactly {s} columns wide at ({x}, {y + H * s // 2})")
    if px(x + W * s // 2, y + H * s) == FRAME and px(x, y + H * s) == FRAME:
        problems.append(f"the image reaches below row {y + H * s - 1}")
    # Background blocks: logical (1, 1) and the middle of the right half.
    for lx, ly in ((1, 1), (W - 2, H // 2)):
        for dx, dy in ((0, 0), (s - 1, 0), (0, s - 1), (s - 1, s - 1)):
            p = px(x + lx * s + dx, y + ly * s + dy)
            if p != BACKGROUND:
                problems.append(f"logical ({lx}, {ly}) at ({x + lx * s + dx}, {y + ly * s + dy}) "
                                f"is {p}, want background {BACKGROUND}")
                break
    return problems


def locate_image(shot, region):
    """Where the buffer appears inside region (a Rect) judging by its frame colour:
    (x, y, w, h) of the frame-coloured pixels, or None."""
    if shot is None:
        return None
    bb = shot.crop(*region).bbox(FRAME)
    return bb and (bb[0], bb[1], bb[2] - bb[0], bb[3] - bb[1])


class Context:
    """What one case works with: the X server, the program, a scratch directory, and
    the screenshots and programs to keep for the report when it fails."""

    def __init__(self, x, exe, scratch, name, allegro="5.2.11", wine=None):
        self.x = x
        self.exe = exe
        self.name = name
        # The Windows build runs through Wine (tests/e2e/wine.py); None runs exe itself.
        self.wine = wine
        # The Allegro the program was built with; some library faults depend on it.
        self.allegro_text = allegro
        self.allegro_version = tuple(int(v) for v in allegro.split(".")[:3])
        self.dir = os.path.join(scratch, name)
        os.makedirs(self.dir)
        self.apps = []
        self.clients = []
        self.last_shot = None
        self.row_failures = []
        # Rows left out, each with its reason: reported as skipped, never as passed.
        self.skipped = []
        self.rows_run = 0
        self._ids = 0

    @contextlib.contextmanager
    def row(self, label):
        """One row of a table: a failure is recorded under the row's label, the programs
        still running are stopped, and the case goes on with the next row."""
        self.rows_run += 1
        try:
            yield
        except (Failure, XError) as e:
            self.row_failures.append(f"[{label}] {e}")
            for app in self.apps:
                app.stop()
            self.stop_clients()

    def not_here(self, label, why):
        """Records a row left out because this window manager does otherwise by its own
        documented policy; the report names the row and the reason."""
        self.skipped.append(f"[{label}] left out under {self.x.wm_name}: {why}")

    def cannot_express(self, label, monitor=None, start=None, change=None, straddling=False):
        """Records a row left out because the session cannot lay out what it needs (see
        XServer.cannot_express) and returns True; False when it can."""
        why = self.x.cannot_express(monitor, start, change, straddling)
        if why:
            self.skipped.append(f"[{label}] left out under {self.x.wm_name}: {why}")
        return bool(why)

    def left_out(self, label):
        """Why the row `label` of this case cannot run on the platform under test (the
        report names the row and the reason), or None when it can."""
        why = self.wine and self.wine.cannot_show(self.name.partition(".")[2], label)
        if why:
            self.skipped.append(f"[{label}] left out under Wine: {why}")
        return why

    def ran_nothing(self):
        """True when every row was left out and nothing else ran: the case is skipped."""
        return bool(self.skipped) and self.rows_run == 0 and not self.apps

    def next_id(self):
        self._ids += 1
        return self._ids

    def app(self, settings=None, **kw):
        return App(self, settings, **kw)

    def run(self, settings=None, **kw):
        return App(self, settings, **kw).start()

    def screenshot(self, wid=None):
        """The whole screen, or only window `wid` (much faster to take); the last shot is
        kept as evidence for a failure report."""
        self.last_shot = self.x.screenshot(wid)
        return self.last_shot

    def client(self, *args):
        """Starts another X client (e.g. xlogo) that is stopped when the case ends."""
        proc = spawn(list(args), env=self.x.env(), stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        self.clients.append(proc)
        return proc

    def stop_clients(self):
        for proc in self.clients:
            stop_process(proc)
        self.clients = []

    def cleanup(self):
        for app in self.apps:
            app.stop()
        self.stop_clients()

    def save_artifacts(self, dest):
        """Copies the evidence of a failed case to dest: a screenshot now, the last one the
        case looked at, and each program run's config, stdout and stderr."""
        os.makedirs(dest, exist_ok=True)
        saved = []
        if self.last_shot is not None:
            self.last_shot.save_png(os.path.join(dest, "checked.png"))
            saved.append("checked.png")
        try:
            self.screenshot().save_png(os.path.join(dest, "screen.png"))
            saved.append("screen.png")
        except Exception as e:  # the server may be what failed
            saved.append(f"(no screenshot: {e})")
        runs = 0
        for app in self.apps:
            for name in ("config.ini", "stdout.txt", "stderr.txt"):
                src = os.path.join(app.dir, name)
                if os.path.isfile(src):
                    shutil.copy(src, os.path.join(dest, f"run{app.n}-{name}"))
            runs += 1
        if runs:
            saved.append(f"config.ini, stdout and stderr of {runs} program run(s) as run<N>-*")
        return saved


# -- case registry ---------------------------------------------------------

CASES = []  # (group, name, function)
# Groups that drive another program than tolvar, given as --exe: run only when named.
OTHER_PROGRAM_GROUPS = {"example", "input", "lifecycle", "release", "skiff", "xerrors",
                        "xerrortrap"}


def case(group):
    """Registers a function of one Context as a case of `group`; one X server serves a
    group, so related cases share a group and ctest runs each group as one test."""
    def register(fn):
        CASES.append((group, fn.__name__, fn))
        return fn
    return register


# -- log -------------------------------------------------------------------

# How frames are paced, logged once they are measured and again whenever that changes.
PACING_LINE = re.compile(r"^> frames (?:paced by (?:vsync|the loop's wait) at [0-9.]+ a second"
                         r"|unpaced)\n", re.M)
LOG_START = "> + TolvarGame ! \n> + Game ! \n> + Window ! \n"
LOG_END = "> - Game ! \n> - Window ! \n> - TolvarGame ! \n"
# A game on the shell's base class rather than the test scene: no Game lines of its own, and
# the one line that says which sound driver the game got, or that it runs silent (the suite's
# servers have no sound device unless a case starts one).
GAME_LOG_START = "> + TolvarGame ! \n> + Window ! \n"
GAME_LOG_END = "> - Window ! \n> - TolvarGame ! \n"
SOUND_LINE = r"> (?:audio: [^\n]*|no sound: [^\n]*; the game runs silent)\n"


def game_log(middle=""):
    """A game's whole log as a pattern: its lifecycle lines with the sound line after the
    window's, then middle, then the end."""
    return re.compile(re.escape(GAME_LOG_START) + SOUND_LINE + re.escape(middle)
                      + re.escape(GAME_LOG_END))
LOG_ERROR = "> > Error in Update TolvarGame ! \n> > Error in Loop TolvarGame ! \n"


def check_log(app, expected, what="the log"):
    """expected: the exact text, or a compiled pattern the whole log must match."""
    got = app.output
    if isinstance(expected, re.Pattern):
        check(expected.fullmatch(got) is not None,
              f"{what} differs.\n  want: {expected.pattern!r}\n  got:  {got!r}")
        return
    check(got == expected, f"{what} differs.\n  want: {expected!r}\n  got:  {got!r}")


class WindowWatch:
    """Records which top-level windows are created and mapped while it is active, by
    listening to the root window's substructure events with xev."""

    SYNC = "_TOLVAR_E2E_SYNC"

    def __init__(self, t):
        self.t = t
        self.path = os.path.join(t.dir, f"xev{t.next_id()}.txt")
        self.proc = None
        self.syncs = 0

    def __enter__(self):
        with open(self.path, "wb") as out:
            self.proc = spawn(["stdbuf", "-oL", "xev", "-root", "-event", "substructure",
                               "-event", "property"], env=self.t.x.env(), stdout=out,
                              stderr=subprocess.DEVNULL)
        self.t.clients.append(self.proc)
        self.sync()
        return self

    def __exit__(self, *exc):
        stop_process(self.proc)

    def _text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def sync(self):
        """Returns once xev has seen everything that happened before the call: a change
        of a new root property made now comes through after all earlier events."""
        self.syncs += 1
        atom = f"{self.SYNC}_{self.syncs}"

        def seen():
            # Set again while waiting: xev may not have selected its events yet.
            self.t.x.run("xprop", "-root", "-f", atom, "32c", "-set", atom, "1")
            return f"({atom})" in self._text()
        wait_for("xev to report the desktop's events", seen, timeout=10, interval=0.1)

    def events(self, kind):
        """The events of one kind ("CreateNotify", "MapNotify") seen so far, each with the
        line xev prints after it (the window, and for a new one its place, size and
        override-redirect)."""
        self.sync()
        return [" ".join(e.split()) for e in
                re.findall(rf"^{kind} event.*\n.*$", self._text(), flags=re.M)]

    def owners(self, events):
        """Who made each window of `events` (CreateNotify lines): its class, name and process
        as X holds them now, or that it is gone; so that a window the program never made (a
        Wine process of its own, starting beside it) is told from the program's."""
        found = []
        for e in events:
            m = re.search(r"window (0x[0-9a-f]+), \(", e)
            if not m:
                continue
            out = self.t.x.run("xprop", "-id", m.group(1), "WM_CLASS", "WM_NAME", "_NET_WM_PID",
                               check=False)
            props = [ln.strip() for ln in (out or "").splitlines()
                     if "=" in ln or "not found" in ln]
            found.append(f"{m.group(1)}: {'; '.join(props) if props else 'gone'}")
        return found

    def destroyed(self):
        """The ids of the windows destroyed so far (xev names each on the line after)."""
        self.sync()
        return re.findall(r"^DestroyNotify event.*\n\s*event 0x[0-9a-f]+, window (0x[0-9a-f]+)",
                          self._text(), flags=re.M)


# -- overlay and layout ----------------------------------------------------

# (logical x, y; a negative y counts from the bottom), colour, text format.
OVERLAY = [((4, 2), WHITE), ((4, 16), CYAN), ((4, 26), CYAN), ((4, -14), RED), ((180, -14), PINK)]


def read_overlay(shot, origin, scale, W, H):
    """The five overlay lines as drawn with the suite's bitmap font."""
    lines = []
    for (x, y), colour in OVERLAY:
        lines.append(bitmapfont.read_text(shot, origin, scale, (x, y if y >= 0 else H + y),
                                          colour, W - x))
    return lines


def expected_overlay(monitor, pos, size, W):
    """What the overlay reads, cut where the W-pixel-wide buffer ends."""
    texts = [f"<currentMonitor> {monitor}", f"<Window Pos> {pos[0]} , {pos[1]}",
             f"<Window Size> {size[0]} , {size[1]}", "<Alt + Enter> FULLSCREEN",
             "<Alt + 1/2/3/4> WINDOWED"]
    return [text[:(W - x) // bitmapfont.GLYPH_W].rstrip()
            for text, ((x, _), _) in zip(texts, OVERLAY)]


def wait_overlay(app, origin, scale, screen, expected, timeout=10.0):
    """Waits until the overlay, drawn with the suite's bitmap font, reads `expected`."""
    W, H = screen

    def probe():
        shot = app.shot()
        got = shot and read_overlay(shot, origin, scale, W, H)
        return Seen(shot, [] if got == expected else [f"the overlay reads {got}"])
    return wait_for(f"the overlay to read {expected}", probe, lambda seen: not seen.problems,
                    timeout=timeout, interval=0.1, alive=app.alive).shot


def bar_pixels_not_black(shot, mon, image):
    """How many pixels of the monitor's bars (Rects: the monitor and the image on it) are not
    black; None without a screenshot."""
    if shot is None:
        return None
    right, bottom = image.x + image.w, image.y + image.h
    bars = [Rect(mon.x, mon.y, mon.w, image.y - mon.y),
            Rect(mon.x, bottom, mon.w, mon.y + mon.h - bottom),
            Rect(mon.x, image.y, image.x - mon.x, image.h),
            Rect(right, image.y, mon.x + mon.w - right, image.h)]
    crops = [shot.crop(*bar) for bar in bars if bar.w > 0 and bar.h > 0]
    return sum(c.width * c.height - c.count((0, 0, 0)) for c in crops)


def inside(rect, mon):
    return mon.x <= rect.x and rect.x + rect.w <= mon.x + mon.w and \
        mon.y <= rect.y and rect.y + rect.h <= mon.y + mon.h


def _shifted_inside(frame, mon):
    """frame moved by the least amount that puts it wholly on mon, where it fits."""
    x = min(max(frame.x, mon.x), mon.x + mon.w - frame.w) if frame.w <= mon.w else frame.x
    y = min(max(frame.y, mon.y), mon.y + mon.h - frame.h) if frame.h <= mon.h else frame.y
    return Rect(x, y, frame.w, frame.h)


def check_centred(rect, monitor, what, extents):
    """The client is centred on the monitor, or its frame's corner stands where a centred
    client's would (the ICCCM's reading of a program's position, for the default gravity);
    a window manager may then shift a frame that would leave the monitor back onto it."""
    mon = MONITOR_RECTS[monitor]
    left, right, top, bottom = extents
    cx = mon.x + (mon.w - rect.w) // 2
    cy = mon.y + (mon.h - rect.h) // 2
    fw, fh = rect.w + left + right, rect.h + top + bottom
    places = []
    for frame in (Rect(cx - left, cy - top, fw, fh), Rect(cx, cy, fw, fh)):
        for f in (frame, _shifted_inside(frame, mon)):
            places.append((f.x + left, f.y + top))
    check(inside(rect, mon) and any(abs(rect.x - px) <= 1 and abs(rect.y - py) <= 1
                                    for px, py in places),
          f"{what}: window {tuple(rect)} is not centred on monitor {monitor} {tuple(mon)}: "
          f"want its corner at one of {sorted(set(places))} (frame extents {extents})")


# -- the window's icon --------------------------------------------------------

ICON_PNG = os.path.join(REPO, "assets", "icon", "tolvar.png")


def read_icon_png(path):
    with open(path, "rb") as f:
        w, _, pixels = decode_png(f.read())
    return w, pixels


def enlarged_icon(side, pixels, k):
    return [pixels[(y // k) * side + x // k] for y in range(side * k) for x in range(side * k)]


class _Icons(dict):
    def __repr__(self):  # a failed wait names the sizes, not every pixel
        return f"sides {sorted(self)}"


def net_wm_icon(t, wid):
    """{side: pixels as 0xAARRGGBB} of the window's _NET_WM_ICON, as a panel reads it; a
    property that does not parse as width, height, pixels fails the case."""
    out = t.x.run("xprop", "-id", wid, "-notype", "32c", "_NET_WM_ICON", check=False)
    name, sep, values = out.partition("=")
    if not sep or name.strip() != "_NET_WM_ICON":
        return _Icons()
    nums = [int(v) for v in values.replace("\n", " ").split(",") if v.strip()]
    icons, i = _Icons(), 0
    while i < len(nums):
        check(i + 2 <= len(nums), f"_NET_WM_ICON ends inside a header: {nums[i:]}")
        w, h = nums[i], nums[i + 1]
        check(w == h and w > 0 and i + 2 + w * h <= len(nums) and w not in icons,
              f"_NET_WM_ICON holds a {w} x {h} image at value {i} of {len(nums)} "
              f"(sizes so far {sorted(icons)})")
        icons[w] = nums[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return icons


def icon_differences(got, want, side, through_windows):
    """Pixels of got that are not want's, as text. Through a Windows icon (Wine) alpha is one
    bit (the icon's mask): a pixel that is not opaque is only checked for alpha 0 when want's
    is."""
    bad = []
    for i, (g, w) in enumerate(zip(got, want)):
        if through_windows and w >> 24 not in (0, 255):
            continue
        if through_windows and w >> 24 == 0:
            same = g >> 24 == 0
        else:
            same = g == w
        if not same:
            bad.append(f"({i % side}, {i // side}) {g:08x} want {w:08x}")
    return bad


def check_window_icon(t, app, side, pixels):
    """Waits for app's window to carry the icon of side x side pixels in _NET_WM_ICON: on
    X11 the image and its whole enlargements to 16, 32, 48 and 64 pixels; under Wine the small
    and big Windows icons (16 and 32), which Wine's driver puts there. Every size is compared
    with the image enlarged whole, pixel for pixel."""
    if t.wine:
        sides = [16, 32]
    else:
        sides = [side] + [s for s in (16, 32, 48, 64) if s > side and s % side == 0]
    icons = wait_for(f"_NET_WM_ICON at sides {sides}", lambda: net_wm_icon(t, app.wid),
                     lambda got: sorted(got) == sides, timeout=10, alive=app.alive)
    for s in sides:
        bad = icon_differences(icons[s], enlarged_icon(side, pixels, s // side), s,
                               bool(t.wine))
        check(not bad, f"the {s} x {s} icon differs in {len(bad)} pixels: {', '.join(bad[:6])}")
