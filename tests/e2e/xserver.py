"""A private X server for the end-to-end suite: Xorg with the dummy video driver,
two monitors side by side (1920x1080 at 0,0 and 1366x768 at 1920,0) and openbox.

The server runs on a display number nobody else uses, and every process started
here is stopped again by stop(); processes also get SIGTERM if the harness dies
without cleaning up (PR_SET_PDEATHSIG), so a killed ctest leaves no Xorg behind.
"""

import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# (x, y, width, height) of each monitor, in adapter order.
MONITORS = ((0, 0, 1920, 1080), (1920, 0, 1366, 768))

# Command-line tools the suite calls, with the Debian package that ships each.
TOOLS = {
    "Xorg": "xserver-xorg-core",
    "xrandr": "x11-xserver-utils",
    "openbox": "openbox",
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

# No key or mouse bindings, so every key press reaches the client; new windows
# take the focus.
OPENBOX_RC = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
"""


class XError(Exception):
    """The X server or one of its tools could not be set up."""


def missing_tools():
    missing = [f"{tool} (package {pkg})" for tool, pkg in TOOLS.items() if not shutil.which(tool)]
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


def spawn(args, env=None, cwd=None, stdout=None, stderr=None, stdin=subprocess.DEVNULL):
    """Starts a child that is sent SIGTERM when the harness dies."""
    return subprocess.Popen(args, env=env, cwd=cwd, stdout=stdout, stderr=stderr,
                            stdin=stdin, preexec_fn=_die_with_parent)


def stop_process(proc, grace=3.0):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def _display_in_use(n):
    return os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}")


class XServer:
    def __init__(self, first_display=20):
        self.first_display = first_display
        self.dir = None
        self.display = None
        self.xorg = None
        self.wm = None
        self.xorg_log = None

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

    # -- start and stop ----------------------------------------------------

    def start(self):
        missing = missing_tools()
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
                               "-novtswitch", "-config", conf, "-logfile", self.xorg_log],
                              stdout=out, stderr=subprocess.STDOUT)
            out.close()
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if self.xorg.poll() is not None:
                    break
                if os.path.exists(f"/tmp/.X11-unix/X{n}") and self._answers():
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
        """Both monitors on, side by side, as at start; also after a case switched one off."""
        self.run("xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary")
        if "1366x768" not in self._output_modes("DUMMY1"):
            self.run("xrandr", "--addmode", "DUMMY1", "1366x768")
        self.run("xrandr", "--output", "DUMMY1", "--mode", "1366x768", "--right-of", "DUMMY0")
        want = [(w, h, x, y) for (x, y, w, h) in MONITORS]
        got = self.monitors_from_xrandr()
        if got != want:
            raise XError(f"xrandr monitors are {got}, wanted {want}")

    def _output_modes(self, output):
        """The names of the modes an output has, from xrandr's listing."""
        modes, current = [], None
        for line in self.run("xrandr", "--query").splitlines():
            if not line.startswith(" "):
                current = line.split()[0] if line.strip() else None
            elif current == output:
                modes.append(line.split()[0])
        return modes

    def monitors_from_xrandr(self):
        out = self.run("xrandr", "--listmonitors")
        mons = []
        for m in re.finditer(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", out):
            mons.append(tuple(int(v) for v in m.groups()))
        return sorted(mons, key=lambda m: (m[2], m[3]))

    def _start_wm(self):
        rc = os.path.join(self.dir, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        log = open(os.path.join(self.dir, "openbox.log"), "wb")
        env = self.env(XDG_CONFIG_HOME=os.path.join(self.dir, "config"))
        self.wm = spawn(["openbox", "--config-file", rc, "--sm-disable"], env=env,
                        stdout=log, stderr=subprocess.STDOUT)
        log.close()
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.wm.poll() is not None:
                raise XError(f"openbox exited with {self.wm.returncode}")
            if "window id #" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False):
                return
            time.sleep(0.1)
        raise XError("openbox did not come up within 20 s")

    def stop(self):
        stop_process(self.wm)
        self.wm = None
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
