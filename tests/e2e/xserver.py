"""A private X server for the end-to-end suite: Xorg with the dummy video driver,
two monitors side by side (1920x1080 at 0,0 and 1366x768 at 1920,0) and a window
manager: openbox by default, or the one of another common desktop (WINDOW_MANAGERS).

The server runs on a display number nobody else uses, and every process started
here is stopped again by stop(); processes also get SIGTERM if the harness dies
without cleaning up (PR_SET_PDEATHSIG), so a killed ctest leaves no Xorg behind.
"""

import contextlib
import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ET

from pixels import parse_xwd

# (x, y, width, height) of each monitor, in adapter order.
MONITORS = ((0, 0, 1920, 1080), (1920, 0, 1366, 768))

# Command-line tools the suite calls, with the Debian package that ships each.
TOOLS = {
    "Xorg": "xserver-xorg-core",
    "xrandr": "x11-xserver-utils",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "xev": "x11-utils",
    "xmodmap": "x11-xserver-utils",
    "xwd": "x11-apps",
    "xlogo": "x11-apps",
    "wmctrl": "wmctrl",
    "stdbuf": "coreutils",
}

XORG_CONF = """\
Section "ServerFlags"
    Option "DontVTSwitch" "true"
    Option "AutoAddDevices" "false"
EndSection

Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 512000
EndSection

Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
    Modeline "1366x768" 85.50 1366 1436 1579 1792 768 771 774 798 +hsync +vsync
EndSection

Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1920x1080"
        Virtual 4096 2160
    EndSubSection
EndSection
"""

# Each window manager is set up alike: no key binding that could take a key the game
# uses (Alt+F4, which closes, may stay), new windows take the focus, one workspace, and no
# compositing that would delay what a window shows. One workspace, named WORKSPACE, shows
# that the window manager read the configuration.
WORKSPACE = "tolvar-e2e"

OPENBOX_RC = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number><names><name>tolvar-e2e</name></names></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
"""

XFCONF_XFWM4 = """\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="workspace_count" type="int" value="1"/>
    <property name="workspace_names" type="array">
      <value type="string" value="tolvar-e2e"/>
    </property>
    <property name="use_compositing" type="bool" value="false"/>
    <property name="focus_new" type="bool" value="true"/>
    <property name="prevent_focus_stealing" type="bool" value="false"/>
  </property>
</channel>
"""

# override: xfwm4 takes these as they are instead of copying its defaults over them.
XFCONF_SHORTCUTS = """\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-keyboard-shortcuts" version="1.0">
  <property name="xfwm4" type="empty">
    <property name="custom" type="empty">
      <property name="override" type="bool" value="true"/>
      <property name="&lt;Alt&gt;F4" type="string" value="close_window_key"/>
    </property>
  </property>
</channel>
"""

KWINRC = """\
[Compositing]
Enabled=false

[Desktops]
Number=1
Rows=1
Name_1=tolvar-e2e

[Windows]
FocusStealingPreventionLevel=0
"""

GSCHEMAS = "/usr/share/glib-2.0/schemas"
# Schemas whose keys are mutter's key bindings (type "as"); each is emptied but "close".
MUTTER_BINDING_SCHEMAS = {
    "org.gnome.desktop.wm.keybindings.gschema.xml": ["org.gnome.desktop.wm.keybindings"],
    "org.gnome.mutter.gschema.xml": ["org.gnome.mutter.keybindings"],
    "org.gnome.mutter.wayland.gschema.xml": ["org.gnome.mutter.wayland.keybindings"],
}


def _mutter_keyfile():
    """GSettings for mutter in the keyfile back end's format."""
    groups = {
        "org/gnome/desktop/wm/preferences": {"num-workspaces": "1",
                                             "workspace-names": "['tolvar-e2e']",
                                             "focus-new-windows": "'smart'"},
        "org/gnome/mutter": {"dynamic-workspaces": "false", "overlay-key": "''",
                             "edge-tiling": "false", "attach-modal-dialogs": "false"},
    }
    for fname, schema_ids in MUTTER_BINDING_SCHEMAS.items():
        root = ET.parse(os.path.join(GSCHEMAS, fname)).getroot()
        for schema in root.iter("schema"):
            if schema.get("id") not in schema_ids:
                continue
            path = schema.get("path").strip("/")
            for key in schema.iter("key"):
                if key.get("type") == "as" and key.get("name") != "close":
                    groups.setdefault(path, {})[key.get("name")] = "@as []"
    return "".join(f"[{path}]\n" + "".join(f"{k}={v}\n" for k, v in keys.items()) + "\n"
                   for path, keys in groups.items())


def _within(r, box):
    return box[0] <= r[0] and r[0] + r[2] <= box[0] + box[2] and \
        box[1] <= r[1] and r[1] + r[3] <= box[1] + box[3]


class WindowManager:
    """How the suite starts one window manager, and what it does by its own policy with a
    window that a program (not the user) moves. files(dir) writes its configuration under
    dir and returns (command, extra environment)."""

    # Where a program may put a window's frame: anywhere, only inside the rectangle that
    # bounds every monitor, or only wholly on one monitor.
    ANYWHERE, DESKTOP, ONE_MONITOR = "anywhere", "desktop", "one monitor"

    def __init__(self, name, tools, files, session_bus=False, program_moves=ANYWHERE, why="",
                 workspace_per_monitor=False, tiles=False):
        self.name = name
        self.tools = tools  # command -> Debian package
        self.files = files
        self.session_bus = session_bus
        self.program_moves = program_moves
        self.why = why
        # A tiling window manager has a workspace on each monitor rather than one desktop.
        self.workspace_per_monitor = workspace_per_monitor
        # Every window tiled: it gets the size of its tile, whatever the program asks.
        self.tiles = tiles

    def refuses_move(self, frame, monitors):
        """The reason this window manager will not put a frame (x, y, w, h) where a program
        asks, or None."""
        if self.program_moves == self.DESKTOP:
            x0 = min(m[0] for m in monitors)
            y0 = min(m[1] for m in monitors)
            box = (x0, y0, max(m[0] + m[2] for m in monitors) - x0,
                   max(m[1] + m[3] for m in monitors) - y0)
            if not _within(frame, box):
                return self.why
        if self.program_moves == self.ONE_MONITOR:
            if not any(_within(frame, m) for m in monitors):
                return self.why
        return None


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def _openbox_files(d):
    rc = os.path.join(d, "openbox-rc.xml")
    _write(rc, OPENBOX_RC)
    return ["openbox", "--config-file", rc, "--sm-disable"], {}


def _xfwm4_files(d):
    channels = os.path.join(d, "xfce4", "xfconf", "xfce-perchannel-xml")
    _write(os.path.join(channels, "xfwm4.xml"), XFCONF_XFWM4)
    _write(os.path.join(channels, "xfce4-keyboard-shortcuts.xml"), XFCONF_SHORTCUTS)
    # No system-wide configuration directory: its shortcuts would be merged in.
    os.makedirs(os.path.join(d, "xdg"), exist_ok=True)
    return (["xfwm4", "--compositor=off", "--sm-client-disable"],
            {"XDG_CONFIG_DIRS": os.path.join(d, "xdg")})


def _mutter_files(d):
    _write(os.path.join(d, "glib-2.0", "settings", "keyfile"), _mutter_keyfile())
    return ["mutter", "--x11", "--replace", "--sm-disable"], {"GSETTINGS_BACKEND": "keyfile"}


# A tiling desktop as its users keep it: every window tiled, also one of a fixed size (i3
# floats those by default), no bar and no border, so a tiled client fills its monitor. No key
# bindings: Alt is the game's.
I3_CONFIG = """\
# i3 config file (v4)
font pango:monospace 8
default_border none
default_floating_border none
focus_on_window_activation focus
for_window [class=".*"] floating disable
"""


def _i3_files(d):
    config = os.path.join(d, "i3", "config")
    _write(config, I3_CONFIG)
    return ["i3", "-c", config], {}


def _kwin_files(d):
    # kwin's default shortcuts (through kglobalaccel, on the private bus) take none of the
    # game's keys: Alt+Tab, Alt+F3, Alt+F4, Ctrl+F1..F4 and Meta combinations.
    _write(os.path.join(d, "kwinrc"), KWINRC)
    return ["kwin_x11", "--replace"], {"KWIN_COMPOSE": "N"}


# Those that keep their settings behind D-Bus (xfconf, GSettings, KDE's daemons) get a
# session bus of their own.
BUS = {"dbus-daemon": "dbus-daemon"}
# KDE's own window decoration: without it kwin draws no frame at all, unlike any KDE desktop.
BREEZE = "/usr/lib/*/qt5/plugins/org.kde.kdecoration2/breezedecoration.so"
WINDOW_MANAGERS = {
    "openbox": WindowManager("openbox", {"openbox": "openbox"}, _openbox_files),
    "xfwm4": WindowManager("xfwm4", {"xfwm4": "xfwm4", **BUS}, _xfwm4_files, session_bus=True),
    "mutter": WindowManager(
        "mutter", {"mutter": "mutter", **BUS}, _mutter_files, session_bus=True,
        program_moves=WindowManager.ONE_MONITOR,
        why="mutter keeps a window that a program moves wholly on one monitor, title bar "
            "included (its constraints: single monitor, fully on screen); only a user's drag "
            "may take it across"),
    "kwin": WindowManager(
        "kwin", {"kwin_x11": "kwin-x11", BREEZE: "kwin-style-breeze", **BUS},
        _kwin_files, session_bus=True, program_moves=WindowManager.DESKTOP,
        why="kwin keeps a window that was inside the desktop inside it when a program moves "
            "it (the title bar stays on screen); only a user's drag may take it out"),
    "i3": WindowManager("i3", {"i3": "i3-wm"}, _i3_files, workspace_per_monitor=True,
                        tiles=True),
}
DEFAULT_WM = "openbox"


class XError(Exception):
    """The X server or one of its tools could not be set up."""


def missing_tools(wm=DEFAULT_WM):
    tools = {**TOOLS, **WINDOW_MANAGERS[wm].tools}
    missing = [f"{tool} (package {pkg})" for tool, pkg in tools.items()
               if not (glob.glob(tool) if tool.startswith("/") else shutil.which(tool))]
    drivers = glob.glob("/usr/lib/xorg/modules/drivers/dummy_drv.so") + glob.glob(
        "/usr/lib/*/xorg/modules/drivers/dummy_drv.so")
    if not drivers:
        missing.append("the Xorg dummy video driver (package xserver-xorg-video-dummy)")
    return missing


def _die_with_parent():
    # Runs in the child between fork and exec.
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _die_with_parent_in_own_group():
    os.setpgid(0, 0)
    _die_with_parent()


def spawn(args, env=None, cwd=None, stdout=None, stderr=None, stdin=subprocess.DEVNULL,
          group=False):
    """Starts a child that is sent SIGTERM when the harness dies. With group, the child
    leads a process group of its own, which stop_process ends as a whole: the helpers a
    window manager or a session bus starts go with it."""
    return subprocess.Popen(args, env=env, cwd=cwd, stdout=stdout, stderr=stderr,
                            stdin=stdin,
                            preexec_fn=_die_with_parent_in_own_group if group else _die_with_parent)


def _signal(proc, sig, group):
    try:
        if group:
            os.killpg(proc.pid, sig)
        else:
            proc.send_signal(sig)
    except ProcessLookupError:
        pass


def stop_process(proc, grace=3.0, group=False):
    if proc is None:
        return
    if proc.poll() is not None:
        if group:
            _signal(proc, signal.SIGKILL, group)  # what the leader left behind
        return
    _signal(proc, signal.SIGTERM, group)
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        _signal(proc, signal.SIGKILL, group)
        proc.wait()
    if group:
        _signal(proc, signal.SIGKILL, group)


def _display_in_use(n):
    return os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}")


def _display_owner(n):
    """The process id in display n's lock file: the X server that holds the display."""
    try:
        with open(f"/tmp/.X{n}-lock") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


class XServer:
    # The monitors as the session lays them out at start, (x, y, width, height) each.
    monitors = MONITORS
    display_server = "Xorg"

    def __init__(self, first_display=20, wm=DEFAULT_WM, xorg_args=()):
        if wm not in WINDOW_MANAGERS:
            raise XError(f"unknown window manager {wm!r}; known: {', '.join(WINDOW_MANAGERS)}")
        self.first_display = first_display
        self.wm_name = wm
        # Further Xorg options, such as "-extension MIT-SHM" for a server that shares no memory.
        self.xorg_args = list(xorg_args)
        self.dir = None
        self.display = None
        self.xorg = None
        self.bus = None
        self.wm = None
        self.xorg_log = None
        self.wm_log = None

    @property
    def window_manager(self):
        return WINDOW_MANAGERS[self.wm_name]

    # -- environment -------------------------------------------------------

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def run(self, *args, check=True, timeout=10):
        """Runs an X client tool to completion and returns its stdout as text."""
        return self.run_bytes(*args, check=check, timeout=timeout).decode(errors="replace")

    def run_bytes(self, *args, check=True, timeout=10):
        res = subprocess.run(args, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=timeout, preexec_fn=_die_with_parent)
        if check and res.returncode != 0:
            raise XError(f"{' '.join(args)} failed ({res.returncode}): "
                         f"{res.stderr.decode(errors='replace').strip()}")
        return res.stdout

    def keycode(self, keysym):
        """The keycode whose first keysym is `keysym`, for keys that xdotool must not press
        by name: for Alt_R it would press Alt_L too, for keypad keys toggle Num_Lock."""
        for line in self.run("xmodmap", "-pke").splitlines():
            code, _, syms = line.partition("=")
            if syms.split()[:1] == [keysym]:
                return code.split()[1]
        raise XError(f"no key produces {keysym}")

    # -- what a desktop session does for the cases -------------------------
    # A Wayland compositor does these its own way (compositors.py).

    def screenshot(self, wid=None):
        """The pixels of window `wid`, or of the whole screen."""
        what = ["-id", wid] if wid else ["-root"]
        return parse_xwd(self.run_bytes("xwd", *what, "-silent", timeout=20))

    def move_window(self, wid, x, y):
        """Asks for the frame's top-left corner at (x, y), as a program does."""
        self.run("xdotool", "windowmove", wid, str(x), str(y))

    def close_window(self, wid):
        """The window manager's close, as its close button or Alt+F4 give it."""
        self.run("wmctrl", "-i", "-c", wid)

    def set_output(self, index, rect):
        """Gives output `index` the mode and place of rect (x, y, w, h), or switches it off
        (rect None)."""
        output = f"DUMMY{index}"
        if rect is None:
            self.run("xrandr", "--output", output, "--off")
        else:
            x, y, w, h = rect
            self.run("xrandr", "--output", output, "--mode", f"{w}x{h}", "--pos", f"{x}x{y}")

    def cannot_express(self, monitor=None, start=None, change=None, straddling=False):
        """Why this session cannot give `monitor` the suite's layout (MONITORS), open a new
        window on monitor `start` when the program asks, make the output change `change`
        ("off", "mode", "plug", "add": a third output), or make full-screen a window
        straddling two monitors on the one under its corner; None when it can."""
        return "the suite's Xorg has two outputs" if change == "add" else None

    def add_output(self, rect):
        """Plugs in another output with the mode and place of rect (x, y, w, h)."""
        raise XError(self.cannot_express(change="add"))

    # -- start and stop ----------------------------------------------------

    def start(self):
        missing = missing_tools(self.wm_name)
        if missing:
            raise XError("missing tools: " + "; ".join(missing) +
                         ". Install them with scripts/deps.sh test")
        self.dir = tempfile.mkdtemp(prefix="tolvar-e2e-x-")
        conf = os.path.join(self.dir, "xorg.conf")
        with open(conf, "w") as f:
            f.write(XORG_CONF)
        try:
            self._start_xorg(conf)
            self.lay_out_monitors()
            self._start_wm()
            # A window manager may set the outputs' modes as it starts (mutter gives each
            # its largest): lay them out again once it is up.
            self.lay_out_monitors()
        except BaseException:
            self.stop()
            raise

    def _start_xorg(self, conf):
        for n in range(self.first_display, self.first_display + 80):
            if _display_in_use(n):
                continue
            self.display = f":{n}"
            self.xorg_log = os.path.join(self.dir, f"xorg.{n}.log")
            out = open(os.path.join(self.dir, f"xorg.{n}.out"), "wb")
            self.xorg = spawn(["Xorg", self.display, "-noreset", "-nolisten", "tcp", "-sharevts",
                               "-novtswitch", "-config", conf, "-logfile", self.xorg_log,
                               *self.xorg_args],
                              stdout=out, stderr=subprocess.STDOUT)
            out.close()
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if self.xorg.poll() is not None:
                    break
                # Another run's server may have taken the number between the look above and
                # this start (tests run side by side): only a display whose lock names this
                # server is its own.
                if (_display_owner(n) == self.xorg.pid and os.path.exists(f"/tmp/.X11-unix/X{n}")
                        and self._answers()):
                    return
                time.sleep(0.1)
            if self.xorg.poll() is None:
                stop_process(self.xorg)
                raise XError(f"Xorg on {self.display} did not answer within 30 s; "
                             f"log: {self.xorg_log}\n{self._log_tail()}")
            # Lost a race for this display number, or Xorg cannot start at all.
            text = self._log_tail()
            if "already active" in text or "Server is already active" in text:
                continue
            raise XError(f"Xorg on {self.display} exited with {self.xorg.returncode} "
                         f"(run as root?); log: {self.xorg_log}\n{text}")
        raise XError("no free X display number found")

    def _answers(self):
        try:
            self.run("xrandr", "--current", timeout=5)
            return True
        except (XError, subprocess.TimeoutExpired):
            return False

    def _log_tail(self, lines=25):
        chunks = []
        for path in (self.xorg_log, self.xorg_log and self.xorg_log.replace(".log", ".out")):
            if path and os.path.exists(path):
                with open(path, errors="replace") as f:
                    chunks.append("".join(f.readlines()[-lines:]))
        return "\n".join(chunks)

    def lay_out_monitors(self):
        """Both monitors on, side by side, as at start; also after a case switched one off.
        Returns once the layout has held for a while: a window manager may answer a change
        of the outputs with changes of its own."""
        self.run("xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary")
        if "1366x768" not in self._output_modes("DUMMY1"):
            self.run("xrandr", "--addmode", "DUMMY1", "1366x768")
        self.run("xrandr", "--output", "DUMMY1", "--mode", "1366x768", "--right-of", "DUMMY0")
        self._wait_layout_holds()

    def _output_modes(self, output):
        """The names of the modes an output has, from xrandr's listing."""
        modes, current = [], None
        for line in self.run("xrandr", "--query").splitlines():
            if not line.startswith(" "):
                current = line.split()[0] if line.strip() else None
            elif current == output:
                modes.append(line.split()[0])
        return modes

    def _wait_layout_holds(self, timeout=20.0, still=0.5):
        """Waits until xrandr reports the suite's layout for `still` seconds on end."""
        want = [(w, h, x, y) for (x, y, w, h) in MONITORS]
        deadline = time.monotonic() + timeout
        since = None
        while True:
            got = self.monitors_from_xrandr()
            now = time.monotonic()
            if got == want:
                since = since or now
                if now - since >= still:
                    return
            else:
                since = None
            if now >= deadline:
                raise XError(f"xrandr monitors are {got}, wanted {want} (under {self.wm_name})")
            time.sleep(0.1)

    def monitors_from_xrandr(self):
        out = self.run("xrandr", "--listmonitors")
        mons = []
        # XWayland under kwin gives the physical size as -1 mm.
        for m in re.finditer(r"(\d+)/-?\d+x(\d+)/-?\d+\+(\d+)\+(\d+)", out):
            mons.append(tuple(int(v) for v in m.groups()))
        return sorted(mons, key=lambda m: (m[2], m[3]))

    def _start_bus(self, env):
        """A session bus of the server's own, ended with it. The services it starts on
        demand (xfconfd, kglobalaccel) get its environment, so it is the window manager's."""
        out = os.path.join(self.dir, "bus.address")
        with open(out, "wb") as f:
            self.bus = spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              "--print-address=1"], env=env, stdout=f,
                             stderr=subprocess.DEVNULL, group=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(out) as f:
                address = f.read()
            if address.endswith("\n"):
                return address.strip()
            if self.bus.poll() is not None:
                raise XError(f"dbus-daemon exited with {self.bus.returncode}")
            time.sleep(0.05)
        raise XError("dbus-daemon gave no address within 10 s")

    def wm_check_window(self):
        """The window that _NET_SUPPORTING_WM_CHECK on the root names, or None: the window
        manager is up once it names one."""
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        # Without the property xprop says "no such atom on any window": match the id.
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        return m.group(1) if m else None

    def _start_wm(self):
        wm = WINDOW_MANAGERS[self.wm_name]
        # Settings, caches and sockets of the window manager's stay in the server's directory,
        # apart from the user's and from other runs'.
        dirs = {var: os.path.join(self.dir, name) for var, name in (
            ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
            ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime"))}
        for d in dirs.values():
            os.makedirs(d, mode=0o700, exist_ok=True)
        cmd, extra = wm.files(dirs["XDG_CONFIG_HOME"])
        # NO_AT_BRIDGE: no accessibility bus for GTK's window managers to start.
        env = self.env(NO_AT_BRIDGE="1", **dirs, **extra)
        if wm.session_bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus(env)
        self.wm_log = os.path.join(self.dir, f"{wm.name}.log")
        with open(self.wm_log, "wb") as log:
            self.wm = spawn(cmd, env=env, stdout=log, stderr=subprocess.STDOUT, group=True)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.wm.poll() is not None:
                raise XError(f"{wm.name} exited with {self.wm.returncode}:\n{self.wm_log_tail()}")
            if self.wm_check_window():
                self._check_configured()
                return
            time.sleep(0.1)
        raise XError(f"{wm.name} did not come up within 30 s:\n{self.wm_log_tail()}")

    def _check_configured(self, timeout=10.0):
        """Fails unless the window manager took the suite's configuration: one workspace
        (the others' default is four), named WORKSPACE where it publishes names (kwin's
        default is one workspace; xfwm4 publishes no names)."""
        deadline = time.monotonic() + timeout
        per_monitor = self.window_manager.workspace_per_monitor
        want = len(self.monitors) if per_monitor else 1
        while True:
            out = self.run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS", "_NET_DESKTOP_NAMES",
                           check=False)
            names = re.search(r"^_NET_DESKTOP_NAMES\(UTF8_STRING\) = (.*)$", out, re.M)
            if re.search(rf"^_NET_NUMBER_OF_DESKTOPS\(CARDINAL\) = {want}$", out, re.M) and \
                    (per_monitor or not names or names.group(1) == f'"{WORKSPACE}"'):
                return
            if time.monotonic() >= deadline:
                raise XError(f"{self.wm_name} did not take the suite's configuration: "
                             f"{' '.join(out.split())}\n{self.wm_log_tail()}")
            time.sleep(0.1)

    def wm_log_tail(self, lines=25):
        if not self.wm_log or not os.path.exists(self.wm_log):
            return ""
        with open(self.wm_log, errors="replace") as f:
            return "".join(f.readlines()[-lines:])

    def end_under_clients(self, sig):
        """Ends Xorg by signal `sig` with its clients still connected, as the end of a session
        (TERM) or a crash (KILL) does, and returns the moment it was gone. A server killed
        outright leaves its lock file and socket behind: they go, so the number is free."""
        n = self.display[1:]
        pid = self.xorg.pid
        self.xorg.send_signal(sig)
        self.xorg.wait(10)
        gone = time.monotonic()
        if _display_owner(n) == pid:
            for path in (f"/tmp/.X{n}-lock", f"/tmp/.X11-unix/X{n}"):
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(path)
        return gone

    def stop(self):
        stop_process(self.wm, group=True)
        self.wm = None
        stop_process(self.bus, group=True)
        self.bus = None
        stop_process(self.xorg, grace=5.0)
        self.xorg = None
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
