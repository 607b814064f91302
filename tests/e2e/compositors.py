"""Wayland sessions for the end-to-end suite: mutter (GNOME), kwin (KDE) and sway, each
headless with two outputs and XWayland, which the game (an X11 program) talks to.

A session offers the cases what XServer does: DISPLAY (XWayland's), the window manager's
policy for a program's moves, screenshots, the close of the desktop, and changes of the
outputs, each done the compositor's own way. What a compositor cannot lay out, it says
(cannot_express), and the case leaves that row out with the reason.
"""

import glob
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time

from pixels import Image
from xserver import (KWINRC, WindowManager, XError, XServer, _die_with_parent,
                     _mutter_files, _write, spawn, stop_process)

# Written into the session's directory and run inside the session: XWayland is up once it
# has written the environment it got (DISPLAY, XAUTHORITY) to $1. mutter and kwin end with
# the program they start (hence "stay"); sway runs it in a session of its own, which the
# harness would not stop, so there it ends. Under sway, XWayland belongs to another user;
# the session's own user lets root's clients in first.
SESSION_SH = """\
#!/bin/sh
if [ -n "$TOLVAR_E2E_XHOST" ]; then
  until xhost +si:localuser:root >/dev/null 2>&1; do sleep 0.1; done
fi
env > "$1.tmp" && mv "$1.tmp" "$1"
[ "$2" = stay ] && exec sleep infinity
exit 0
"""

SWAY_CONFIG = """\
xwayland force
output HEADLESS-1 mode 1920x1080 position 0 0
output HEADLESS-2 mode 1366x768 position 1920 0
# Windows float as on a stacking desktop (sway would tile them to the output's size), with
# no border, so a window's place is its client area's.
default_border none
default_floating_border none
for_window [shell="xwayland"] floating enable
focus_on_window_activation focus
exec {session_sh} {info}
"""

# Outputs of kwin's virtual back end all have the size given on its command line.
KWIN_MONITORS = ((0, 0, 1920, 1080), (1920, 0, 1920, 1080))
KWIN_SAME_SIZE = ("kwin's virtual outputs all have one size (1920x1080 here), so monitor 1 "
                  "cannot be the suite's 1366x768")
SWAY_FOCUSED = ("sway opens a new window on the focused output (monitor 0 here) whatever "
                "the program asks: monitor = 1 cannot be expressed")
SWAY_NO_OFF = "sway's headless outputs cannot be switched off"
SWAY_MOSTLY = ("sway makes a window full-screen on the output that holds most of it, and a "
               "program cannot move it")
MUTTER_ONE_MODE = "mutter's virtual monitors have one mode each, fixed at start"
MUTTER_FIXED = "mutter's virtual monitors are the ones given at start"
KWIN_FIXED = "kwin's virtual outputs are the ones given at start"


class Compositor(XServer):
    """One headless Wayland session with XWayland; a subclass says how to start it."""

    name = None
    display_server = "XWayland"
    tools = {}
    policy = WindowManager("?", {}, None)

    def __init__(self):
        self.wm_name = self.name
        self.dir = None
        self.display = None
        self.xauthority = None
        self.bus = None
        self.proc = None
        self.wm_log = None
        self.info = None

    # The compositor is both the display server and the window manager: the harness checks
    # both are alive.
    @property
    def xorg(self):
        return self.proc

    @property
    def wm(self):
        return self.proc

    @property
    def window_manager(self):
        return self.policy

    def env(self, **extra):
        env = super().env(**extra)
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        return env

    def missing(self):
        return [f"{tool} (package {pkg})" for tool, pkg in {
            **self.tools, "Xwayland": "xwayland", "xrandr": "x11-xserver-utils",
            "xdotool": "xdotool", "xwd": "x11-apps", "xwininfo": "x11-utils",
            "xprop": "x11-utils", "wmctrl": "wmctrl"}.items()
            if not shutil.which(tool)]

    def start(self, timeout=30.0):
        missing = self.missing()
        if missing:
            raise XError("missing tools: " + "; ".join(missing) +
                         ". Install them with scripts/deps.sh test")
        self.dir = tempfile.mkdtemp(prefix=f"tolvar-e2e-{self.name}-")
        try:
            session_sh = os.path.join(self.dir, "session.sh")
            _write(session_sh, SESSION_SH)
            os.chmod(session_sh, 0o755)
            self.info = os.path.join(self.dir, "session.env")
            self.wm_log = os.path.join(self.dir, f"{self.name}.log")
            deadline = time.monotonic() + timeout
            self._start(session_sh)
            got = self._wait(deadline, "XWayland", self._session_env)
            self.display = got["DISPLAY"]
            self.xauthority = got.get("XAUTHORITY")
            self._wait(deadline, f"the monitors {list(self.monitors)}",
                       lambda: self.monitors_from_xrandr() == self._xrandr_want())
        except BaseException:
            self.stop()
            raise

    def _wait(self, deadline, what, probe):
        while True:
            if self.proc.poll() is not None:
                raise XError(f"{self.name} exited with {self.proc.returncode}:\n"
                             f"{self.wm_log_tail()}")
            try:
                got = probe()
            except (XError, subprocess.TimeoutExpired):
                got = None
            if got:
                return got
            if time.monotonic() >= deadline:
                raise XError(f"{self.name}: no {what} within the deadline:\n{self.wm_log_tail()}")
            time.sleep(0.1)

    def _session_env(self):
        if not os.path.exists(self.info):
            return None
        with open(self.info) as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def _xrandr_want(self):
        return [(w, h, x, y) for (x, y, w, h) in self.monitors]

    def _dirs(self):
        dirs = {var: os.path.join(self.dir, name) for var, name in (
            ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
            ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime"))}
        for d in dirs.values():
            os.makedirs(d, mode=0o700, exist_ok=True)
        return dirs

    def _base_env(self, **extra):
        env = dict(os.environ)
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(var, None)
        env.update(NO_AT_BRIDGE="1", **self._dirs(), **extra)
        return env

    def _spawn(self, cmd, env):
        with open(self.wm_log, "wb") as log:
            try:
                self.proc = spawn(cmd, env=env, stdout=log, stderr=subprocess.STDOUT, group=True)
            except OSError as e:
                raise XError(f"cannot start {self.name}: {e}") from None

    def _start(self, session_sh):
        raise NotImplementedError

    def lay_out_monitors(self):
        """Both outputs on, in the session's own layout and order, as at start."""
        self._apply_layout()
        want = self._xrandr_want()
        deadline = time.monotonic() + 20
        self._wait(deadline, f"the monitors {want}", lambda: self.monitors_from_xrandr() == want)
        # XWayland lists an output switched on again after the others (under a new name), and
        # the game numbers monitors in XWayland's order: an output listed too early is switched
        # off and on again, which lists it last.
        for _ in want:
            listed = self._listed()
            wrong = [m for m, w in zip(listed, want) if m != w]
            if not wrong:
                return
            index = want.index(wrong[0])
            self.set_output(index, None)
            self._wait(deadline, f"output {index} off",
                       lambda: wrong[0] not in self.monitors_from_xrandr())
            self.set_output(index, self.monitors[index])
            self._wait(deadline, f"the monitors {want}",
                       lambda: self.monitors_from_xrandr() == want)
        raise XError(f"{self.name}: XWayland lists the monitors as {self._listed()}, "
                     f"wanted {want}")

    def _listed(self):
        """The monitors as (w, h, x, y), in XWayland's order."""
        out = self.run("xrandr", "--listmonitors")
        return [tuple(int(v) for v in m.groups()) for m in re.finditer(
            r"(\d+)/-?\d+x(\d+)/-?\d+\+(\d+)\+(\d+)", out)]

    def _apply_layout(self):
        for index, rect in enumerate(self.monitors):
            self.set_output(index, rect)

    def wm_check_window(self):
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        return m.group(1) if m else None

    def screenshot(self, wid=None):
        if wid is None:
            raise XError(f"XWayland under {self.name} cannot dump its root window")
        return super().screenshot(wid)

    def stop(self):
        stop_process(self.proc, group=True)
        self.proc = None
        stop_process(self.bus, group=True)
        self.bus = None
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


def _gdbus(env, dest, path, method, *args, timeout=10):
    res = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                          "--method", method, *args], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=timeout, preexec_fn=_die_with_parent)
    if res.returncode != 0:
        raise XError(f"{method} failed: {res.stderr.decode(errors='replace').strip()}")
    return res.stdout.decode(errors="replace")


class Mutter(Compositor):
    name = "mutter-wayland"
    tools = {"mutter": "mutter", "dbus-daemon": "dbus-daemon", "gdbus": "libglib2.0-bin"}
    policy = WindowManager(
        name, {}, None, program_moves=WindowManager.ONE_MONITOR,
        why="mutter keeps a window that a program moves wholly on one monitor, title bar "
            "included; only a user's drag may take it across")

    def _start(self, session_sh):
        _cmd, extra = _mutter_files(self._dirs()["XDG_CONFIG_HOME"])
        env = self._base_env(**extra)
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus(env)
        self.bus_env = env
        cmd = ["mutter", "--headless", "--wayland", "--sm-disable",
               "--wayland-display", f"tolvar-e2e-{os.getpid()}"]
        for (_x, _y, w, h) in self.monitors:
            cmd += ["--virtual-monitor", f"{w}x{h}"]
        self._spawn(cmd + ["--", session_sh, self.info, "stay"], env)

    def cannot_express(self, monitor=None, start=None, change=None, straddling=False):
        return {"mode": MUTTER_ONE_MODE, "add": MUTTER_FIXED}.get(change)

    DC = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig")

    def _apply_layout(self):
        # In one step: mutter refuses a layout whose monitors overlap or are apart, which
        # one output at a time can pass through.
        self.set_output(None, None)

    def set_output(self, index, rect):
        """Through DisplayConfig.ApplyMonitorsConfig, as GNOME's settings do: the monitors
        that stay on keep their mode; the one switched on gets its only mode. Index None:
        every monitor as at start."""
        state = _gdbus(self.bus_env, *self.DC, "org.gnome.Mutter.DisplayConfig.GetCurrentState")
        serial = re.match(r"\(uint32 (\d+),", state).group(1)
        # Each monitor: ((connector, vendor, product, serial), [(mode id, ...)], ...).
        connectors = re.findall(r"\(\('(Meta-\d+)'", state)
        modes = {c: re.search(r"\('%s'.*?\[\('([^']+)'" % c, state, re.S).group(1)
                 for c in connectors}
        # Logical monitors now on: (x, y, scale, transform, primary, [(connector, ...)]);
        # GVariant's text names the type of the transform in the first one only.
        on = {c: (int(x), int(y)) for x, y, c in re.findall(
            r"\((-?\d+), (-?\d+), [\d.]+, (?:uint32 )?\d+, (?:true|false), \[\('(Meta-\d+)'",
            state)}
        if index is None:
            on = {c: (x, y) for c, (x, y, _w, _h) in zip(sorted(connectors), self.monitors)}
        elif rect is None:
            on.pop(sorted(connectors)[index], None)
            # The desktop starts at (0, 0): the monitors left move there, as under xrandr.
            x0 = min((x for x, _ in on.values()), default=0)
            y0 = min((y for _, y in on.values()), default=0)
            on = {c: (x - x0, y - y0) for c, (x, y) in on.items()}
        else:
            on[sorted(connectors)[index]] = (rect[0], rect[1])
        primary = min(on, key=lambda c: on[c]) if on else None
        logical = ", ".join(
            f"({x}, {y}, 1.0, uint32 0, {'true' if c == primary else 'false'}, "
            f"[('{c}', '{modes[c]}', @a{{sv}} {{}})])" for c, (x, y) in sorted(on.items()))
        _gdbus(self.bus_env, *self.DC, "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig",
               serial, "1", f"[{logical}]", "@a{sv} {}")


class Kwin(Compositor):
    name = "kwin-wayland"
    tools = {"kwin_wayland": "kwin-wayland", "dbus-daemon": "dbus-daemon",
             "kscreen-doctor": "libkf5screen-bin"}
    monitors = KWIN_MONITORS
    policy = WindowManager(
        name, {}, None, program_moves=WindowManager.DESKTOP,
        why="kwin keeps a window that was inside the desktop inside it when a program moves "
            "it (the title bar stays on screen); only a user's drag may take it out")

    def _start(self, session_sh):
        config = self._dirs()["XDG_CONFIG_HOME"]
        # Compositing cannot be switched off on Wayland; the rest is the X11 kwin's setup.
        _write(os.path.join(config, "kwinrc"), KWINRC.replace(
            "[Compositing]\nEnabled=false\n\n", ""))
        env = self._base_env(KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1")
        self.wayland = f"tolvar-e2e-{os.getpid()}"
        # kscreen-doctor's back end, started by the bus, is a Wayland client of kwin's; kwin
        # itself must not see WAYLAND_DISPLAY (it would nest in that display).
        self.bus_env = dict(env, WAYLAND_DISPLAY=self.wayland, QT_QPA_PLATFORM="wayland")
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_env["DBUS_SESSION_BUS_ADDRESS"] = \
            self._start_bus(self.bus_env)
        # /usr/bin/kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a container
        # may refuse to grant at exec ("Operation not permitted"); a copy without the file's
        # extended attributes carries none.
        kwin = shutil.copy(shutil.which("kwin_wayland"), os.path.join(self.dir, "kwin_wayland"))
        (_x, _y, w, h) = self.monitors[0]
        self._spawn([kwin, "--virtual", "--xwayland", "--no-lockscreen", "--no-global-shortcuts",
                     "--socket", self.wayland, "--width", str(w), "--height",
                     str(h), "--output-count", str(len(self.monitors)),
                     "--exit-with-session", f"{session_sh} {self.info} stay"], env)

    def cannot_express(self, monitor=None, start=None, change=None, straddling=False):
        if change == "add":
            return KWIN_FIXED
        return KWIN_SAME_SIZE if monitor == 1 or change == "mode" else None

    def set_output(self, index, rect):
        """Through kscreen-doctor, as KDE's display settings do."""
        output = f"output.{index + 1}"
        if rect is None:
            ops = [f"{output}.disable"]
        else:
            if tuple(rect[2:]) != self.monitors[index][2:]:
                raise XError(f"{KWIN_SAME_SIZE}: output {index} cannot become {tuple(rect)}")
            ops = [f"{output}.enable", f"{output}.position.{rect[0]},{rect[1]}"]
        res = subprocess.run(["kscreen-doctor", *ops], env=self.bus_env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=30, preexec_fn=_die_with_parent)
        if res.returncode != 0:
            raise XError(f"kscreen-doctor {' '.join(ops)} failed: "
                         f"{res.stdout.decode(errors='replace').strip()[-1500:]}")


class Sway(Compositor):
    name = "sway"
    tools = {"sway": "sway", "swaymsg": "sway", "grim": "grim", "xhost": "x11-xserver-utils",
             "setpriv": "util-linux"}
    # Moves are the compositor's own (swaymsg), which puts a floating window anywhere.
    policy = WindowManager(name, {}, None)
    # sway refuses to run as root; the user it runs as instead.
    user = "nobody"
    config = SWAY_CONFIG

    def _start(self, session_sh):
        pw = pwd.getpwnam(self.user)
        os.chmod(self.dir, 0o755)
        runtime = self._dirs()["XDG_RUNTIME_DIR"]
        for d in self._dirs().values():
            os.chown(d, pw.pw_uid, pw.pw_gid)
        os.chown(self.dir, pw.pw_uid, pw.pw_gid)
        config = os.path.join(self.dir, "sway.config")
        _write(config, self.config.format(session_sh=session_sh, info=self.info))
        env = self._base_env(HOME=self.dir, USER=self.user, WLR_BACKENDS="headless",
                             WLR_HEADLESS_OUTPUTS=str(len(self.monitors)),
                             WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                             TOLVAR_E2E_XHOST="1")
        self.sway_env = {"XDG_RUNTIME_DIR": runtime}
        self._spawn(["setpriv", f"--reuid={pw.pw_uid}", f"--regid={pw.pw_gid}",
                     "--clear-groups", "sway", "--config", config], env)

    def _sway_env(self):
        env = dict(os.environ, **self.sway_env)
        socks = glob.glob(os.path.join(self.sway_env["XDG_RUNTIME_DIR"], "sway-ipc.*.sock"))
        if not socks:
            raise XError("sway's IPC socket is missing")
        env["SWAYSOCK"] = socks[0]
        waylands = [p for p in glob.glob(os.path.join(self.sway_env["XDG_RUNTIME_DIR"],
                                                      "wayland-*")) if not p.endswith(".lock")]
        if waylands:
            env["WAYLAND_DISPLAY"] = os.path.basename(waylands[0])
        return env

    def swaymsg(self, *args):
        res = subprocess.run(["swaymsg", *args], env=self._sway_env(), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=10, preexec_fn=_die_with_parent)
        if res.returncode != 0:
            raise XError(f"swaymsg {' '.join(args)} failed: "
                         f"{(res.stdout + res.stderr).decode(errors='replace').strip()}")
        return res.stdout.decode(errors="replace")

    def cannot_express(self, monitor=None, start=None, change=None, straddling=False):
        if start not in (None, 0):
            return SWAY_FOCUSED
        if straddling:
            return SWAY_MOSTLY
        return SWAY_NO_OFF if change == "off" else None

    def move_window(self, wid, x, y):
        self.swaymsg(f"[id={int(wid, 0)}] move absolute position {x} {y}")

    def close_window(self, wid):
        # sway offers no _NET_CLOSE_WINDOW; its kill asks the window to close (WM_DELETE_WINDOW).
        self.swaymsg(f"[id={int(wid, 0)}] kill")

    def add_output(self, rect):
        before = set(re.findall(r'"name": "([^"]+)"', self.swaymsg("-t", "get_outputs")))
        self.swaymsg("create_output")
        added = set(re.findall(r'"name": "([^"]+)"', self.swaymsg("-t", "get_outputs"))) - before
        if len(added) != 1:
            raise XError(f"sway's create_output added {sorted(added)}")
        x, y, w, h = rect
        self.swaymsg(f"output {added.pop()} mode {w}x{h} position {x} {y}")

    def set_output(self, index, rect):
        if rect is None:
            raise XError(SWAY_NO_OFF)
        x, y, w, h = rect
        self.swaymsg(f"output HEADLESS-{index + 1} mode {w}x{h} position {x} {y}")

    def screenshot(self, wid=None):
        if wid is not None:
            return super().screenshot(wid)
        res = subprocess.run(["grim", "-t", "ppm", "-"], env=self._sway_env(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20,
                             preexec_fn=_die_with_parent)
        if res.returncode != 0:
            raise XError(f"grim failed: {res.stderr.decode(errors='replace').strip()}")
        return _parse_ppm(res.stdout)


def _parse_ppm(data):
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise ValueError("not a binary PPM with 8-bit channels")
    w, h = int(m.group(1)), int(m.group(2))
    return Image(w, h, bytearray(data[m.end():m.end() + w * h * 3]))


class SwayTiled(Sway):
    """sway as its users keep it: every window tiled, also one of a fixed size."""
    name = "sway-tiled"
    policy = WindowManager(name, {}, None, tiles=True)
    config = SWAY_CONFIG.replace("for_window [shell=\"xwayland\"] floating enable",
                                 "for_window [title=\".*\"] floating disable")
    if config == SWAY_CONFIG:
        raise ImportError("the floating rule of SWAY_CONFIG has changed: tile the windows again")


COMPOSITORS = {c.name: c for c in (Mutter, Kwin, Sway, SwayTiled)}


def session(name):
    """The session the cases run in: a compositor of COMPOSITORS, or Xorg with the window
    manager `name`."""
    return COMPOSITORS[name]() if name in COMPOSITORS else XServer(wm=name)
