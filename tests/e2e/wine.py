"""The Windows build (tolvar.exe) under Wine on the same X server: one Wine prefix for the
run, the graphics driver chosen the way a player would (allegro5.cfg beside the program),
and the rows Wine cannot show, each with its reason.

Direct3D is Allegro's default on Windows; under Wine it is translated to OpenGL, slower to
its first frame and black for a moment after a mode switch, which the cases' polling
deadlines absorb.
"""

import os
import shutil
import subprocess
import time

import harness
from harness import LOG_END, LOG_START, case, check, check_log
from xserver import XError

WINE64 = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
DRIVERS = ("d3d", "opengl")
# Direct3D under Wine takes 1.4-3.6 s to its first frame on an idle machine, and seconds more
# on a busy one; the waits are polls, so a longer deadline costs nothing when all is well.
DEADLINE_SCALE = 3.0

# Cases that cannot run under Wine, and why.
CASES_NOT_UNDER_WINE = {
    # What the case is about, the library's X11 drawing without shared memory, is not in the
    # Windows build, which draws through Wine's own X11 driver. On the second X server the case
    # starts, Wine's driver got BadWindow for an XUnmapWindow at exit in 2 of 5 runs here, and
    # Xlib's default handler ended the program with status 1 before its log was written.
    "no_shared_memory": "the Windows build draws through Wine's X11 driver, not the library's "
                        "X11 path this case is about",
    "config_unreadable": "Wine refuses to run as a user other than its prefix's owner, and "
                         "a Windows program reads any file root may read",
    "rate_follows_the_monitor": "Wine gives a monitor's refresh rate in whole hertz: both of the "
                                "suite's monitors read 60 Hz, so a move changes nothing",
}

# Rows (case, row label) that cannot run under Wine, and why.
ROWS_NOT_UNDER_WINE = {
    ("library_cannot_start", "DISPLAY unset"):
        "Wine itself needs the X display; without one the program never starts",
    ("library_cannot_start", "DISPLAY without a server"):
        "Wine itself needs the X display; without one the program never starts",
    ("window_icon", "a game's own, 24 x 24 in a folder with a blank"):
        "Windows asks for icons of 16 and 32 pixels, no whole enlargement of 24: the library "
        "scales the image itself",
    ("icon_rejected", "a named pipe"): "Windows has no named pipes in its file system",
    ("icon_rejected", "a device"): "Windows has no /dev; the path is an ordinary missing file "
                                   "there",
    ("config_rejected", "config.ini is a named pipe"):
        "Windows has no named pipes in its file system",
    ("config_rejected", "config.ini is a link to /dev/zero"): "Windows has no /dev",
    ("font_not_a_file", "a named pipe"): "Windows has no named pipes in its file system",
    ("font_not_a_file", "a device"): "Windows has no /dev; the path is an ordinary missing "
                                     "file there",
    ("font_not_a_file", "unreadable"): "Wine refuses to run as a user other than its "
                                       "prefix's owner",
    # Wine's full-screen fault (README, "Under Wine"): after the game's mend it still failed
    # both runs once in two runs of the Windows package test.
    ("marker_on_the_pixel_under_the_pointer", "full-screen, scale 3 at (201.5, 24)"):
        "Wine often shows a window started full-screen on monitor 1 with the pointer's "
        "place stale",
}


class Wine:
    """Runs the program through wine64 in a prefix made once and reused."""

    def __init__(self, prefix, driver):
        if driver not in DRIVERS:
            raise XError(f"unknown driver {driver!r}; known: {', '.join(DRIVERS)}")
        self.prefix = os.path.abspath(prefix)
        self.driver = driver
        self.xserver = None

    def env(self, base):
        env = dict(base)
        # Wine's own log is off unless a case asks for channels (TOLVAR_WINEDEBUG).
        debug = env.pop("TOLVAR_WINEDEBUG", "-all")
        # A case's own overrides (a DLL preferred native) kept after the run's.
        overrides = ";".join(o for o in ("mscoree,mshtml=", base.get("WINEDLLOVERRIDES")) if o)
        env.update(WINEPREFIX=self.prefix, WINEDEBUG=debug, WINEDLLOVERRIDES=overrides,
                   WINEARCH="win64")
        return env

    def argv(self, exe):
        return [WINE64, exe]

    def prepare(self, x, exe):
        """Makes the prefix when it is missing (about 25 s) and sets the driver beside the
        copy of the program the run uses."""
        if not os.path.isfile(WINE64):
            raise XError(f"{WINE64} is missing (scripts/deps.sh wine)")
        self.xserver = x
        harness.DEADLINE_SCALE = DEADLINE_SCALE
        # The same mark as tests/windows/wine.sh, which shares the prefix with these runs.
        ready = os.path.join(self.prefix, ".tolvar-ready")
        if not os.path.isfile(ready):
            start = time.monotonic()
            shutil.rmtree(self.prefix, ignore_errors=True)
            os.makedirs(self.prefix)
            subprocess.run([WINE64, "wineboot", "-u"], env=self.env(x.env()),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180,
                           check=True)
            # wineboot leaves its server running a while; a persistent one cannot start before
            # it is gone.
            subprocess.run([WINESERVER, "-w"], env=self.env(x.env()), timeout=120, check=False)
            open(ready, "w").close()
            print(f"e2e: made the Wine prefix {self.prefix} in {time.monotonic() - start:.1f} s",
                  flush=True)
        self._start_session()
        self._report_crashes()
        cfg = os.path.join(os.path.dirname(exe), "allegro5.cfg")
        if self.driver == "opengl":
            with open(cfg, "w", newline="\r\n") as f:
                f.write("[graphics]\ndriver=opengl\n")
        elif os.path.exists(cfg):
            os.remove(cfg)

    def _start_session(self):
        # The prefix's server and desktop stay up for the whole run: started for each program,
        # they would add seconds to every first frame.
        env = self.env(self.xserver.env())
        subprocess.run([WINESERVER, "-p"], env=env, timeout=30, check=True)
        subprocess.run([WINE64, "cmd", "/c", "exit"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=False)

    def _report_crashes(self):
        """Wine's debugger writes its report of any process of the prefix that crashes into
        one file, instead of a console window of its own (which a case sees only as a window
        created where none may be, and no report of)."""
        self.crash_file = os.path.join(self.prefix, "crash-reports.txt")
        # winedbg's output goes through cmd: the debugger is started with a command line.
        target = "Z:" + self.crash_file.replace("/", "\\")
        debugger = f"cmd /c C:\\windows\\system32\\winedbg.exe --auto %ld %ld >> {target} 2>&1"
        subprocess.run([WINE64, "reg", "add",
                        r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "/v",
                        "Debugger", "/t", "REG_SZ", "/d", debugger, "/f"],
                       env=self.env(self.xserver.env()), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)

    def crash_reports(self):
        """Everything Wine's debugger has reported so far in this prefix."""
        try:
            with open(self.crash_file, encoding="utf-8", errors="replace") as f:
                return f.read()
        except (AttributeError, FileNotFoundError):
            return ""

    def restart(self):
        """Ends the prefix's server and desktop and starts them again."""
        self.stop()
        # -k returns before the server is gone; a persistent one cannot start until it is.
        subprocess.run([WINESERVER, "-w"], env=self.env(self.xserver.env()), timeout=60,
                       check=False)
        self._start_session()

    def stop(self):
        """Ends the prefix's server and its desktop process, which belong to this X server."""
        if self.xserver is not None:
            subprocess.run([WINESERVER, "-k"], env=self.env(self.xserver.env()),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                           check=False)

    @staticmethod
    def text(output):
        """A Windows program's text output with Unix line ends."""
        return output.replace("\r\n", "\n")

    def describe(self):
        return f"under Wine, {self.driver} driver, prefix {self.prefix}"

    @staticmethod
    def cannot_show(case_name, label=None):
        """Why Wine cannot show a case (label None) or one of its rows; None when it can."""
        if label is None:
            return CASES_NOT_UNDER_WINE.get(case_name)
        return ROWS_NOT_UNDER_WINE.get((case_name, label))




# -- what only Windows has ---------------------------------------------------

@case("startup")
def windows_paths(t):
    """mainFont given the Windows way: backslashes, a drive letter (Wine's Z: is the Unix
    root), a folder name beyond ASCII; a missing one is named by the path as written."""
    rows = [
        # label, font path relative to the run's folder or absolute, loads
        ("backslashes", "fonts\\DejaVuSans.ttf", True),
        ("drive letter", None, True),
        ("folder beyond ASCII", "Tölvär\\DejaVuSans.ttf", True),
        ("missing, backslashes", "fonts\\none.ttf", False),
        ("missing, drive letter", "C:\\tolvar-none\\DejaVuSans.ttf", False),
    ]
    for label, path, loads in rows:
        with t.row(label):
            app = t.app(font="ttf")
            src = os.path.join(app.dir, "DejaVuSans.ttf")
            if path is None:
                path = "Z:" + src.replace("/", "\\")
            elif loads:
                folder = os.path.join(app.dir, path.split("\\")[0])
                os.makedirs(folder, exist_ok=True)
                shutil.copy(src, os.path.join(folder, "DejaVuSans.ttf"))
            app = _with_font(t, app, path)
            if loads:
                app.start()
                app.window()
                rc = app.quit()
                check_log(app, LOG_START + LOG_END)
                check(rc == 0, f"exit status {rc}")
            else:
                app.start()
                rc = app.wait_exit(timeout=20)
                out = app.output
                check(rc == 1 and "'mainFont'" in out and f"'{path}'" in out,
                      f"exit status {rc}; want 1 and a message naming mainFont and {path!r}; "
                      f"got:\n{out}")


# System DLLs a planted copy of would run in the game were it loaded from the program's folder:
# those Allegro loads by name at run time (Direct3D 9 and its helpers, DirectInput, XInput,
# whose 1_4 it tries first) and those the program imports that are not KnownDLLs
# (delay-loaded). Not shcore.dll, which Allegro loads too: Wine's own shell32 and shlwapi
# import it, so with shcore preferred native Wine's loader takes the planted copy for them
# before the program's first instruction (WINEDEBUG=+loaddll: "Loaded Z:\...\shcore.dll:
# native", then "shcore.dll failed to initialize"); on Windows it is a KnownDLL, never taken
# from a program's folder.
PLANTED_DLLS = ("d3d9.dll", "d3dx9_43.dll", "dinput8.dll", "xinput1_4.dll",
                "opengl32.dll", "winmm.dll", "gdiplus.dll", "dsound.dll")
PLANTED_SOURCE = os.path.join(harness.REPO, "tests", "windows", "planted_dll.c")
MINGW_CC = "x86_64-w64-mingw32-gcc"


@case("startup")
def planted_dlls(t):
    """A DLL under a system DLL's name beside the program, preferred native over Wine's own (as
    Windows prefers a file to a built-in), one row each: the game starts, shows its window and
    ends as usual, and the planted DLL is not loaded (it leaves <name>.loaded when it is)."""
    cc = shutil.which(MINGW_CC)
    check(cc, f"{MINGW_CC} is missing (scripts/deps.sh windows)")
    exe = t.exe
    for dll in PLANTED_DLLS:
        with t.row(dll):
            app = t.app()
            folder = app.dir
            res = subprocess.run([cc, "-shared", "-O2", "-o", os.path.join(folder, dll),
                                  PLANTED_SOURCE], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=120)
            check(res.returncode == 0, f"{MINGW_CC} {dll}: status {res.returncode}\n{res.stdout}")
            # The program's copy beside it, with the run's driver choice.
            t.exe = shutil.copy2(exe, folder)
            cfg = os.path.join(os.path.dirname(exe), "allegro5.cfg")
            if os.path.exists(cfg):
                shutil.copy2(cfg, folder)
            app.env = dict(t.x.env(), WINEDLLOVERRIDES=os.path.splitext(dll)[0] + "=n,b")
            marker = os.path.join(folder, dll + ".loaded")
            try:
                app.start()
                app.window()
            finally:
                # Checked first: a planted DLL that refuses its load can end the program.
                check(not os.path.exists(marker), f"{dll} was loaded from the program's folder")
            rc = app.quit()
            check(rc == 0, f"exit status {rc}")
            check_log(app, LOG_START + LOG_END)


def _with_font(t, app, path):
    """Rewrites the run's config.ini with mainFont = path."""
    cfg = os.path.join(app.dir, "config.ini")
    with open(cfg, encoding="utf-8") as f:
        text = f.read()
    text = "\n".join(f"mainFont = {path}" if line.startswith("mainFont") else line
                     for line in text.split("\n"))
    with open(cfg, "w", encoding="utf-8") as f:
        f.write(text)
    return app


def _thread_names(pid):
    names = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            continue  # a thread that ended meanwhile
    return names


def _loaded(pid, module):
    with open(f"/proc/{pid}/maps") as f:
        return any(line.rstrip().lower().endswith("/" + module) for line in f)


@case("pacing")
def direct3d_on_the_game_thread(t):
    """Under Wine's Direct3D the device's commands run on the game's own thread: Wine 8's
    command-stream thread (wined3d_cs) holds a core between frames. A player who sets Wine's
    "csmt" in the environment or the registry keeps the thread."""
    if t.wine.driver != "d3d":
        t.skipped.append("[every row] left out: the OpenGL driver does not go through Wine's "
                         "Direct3D")
        return
    direct3d = r"HKCU\Software\Wine\Direct3D"
    per_program = rf"HKCU\Software\Wine\AppDefaults\{os.path.basename(t.exe)}\Direct3D"
    rows = [
        # label, environment added, registry key given csmt = 1, thread wanted
        ("nothing set", {}, None, False),
        ("csmt in the environment", {"WINE_D3D_CONFIG": "csmt=0x1"}, None, True),
        ("csmt in Wine's registry", {}, direct3d, True),
        ("csmt in the program's own registry key", {}, per_program, True),
    ]
    def reg(*args):
        subprocess.run([WINE64, "reg", *args], env=t.wine.env(t.x.env()),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60,
                       check=True)

    for label, extra, key, wanted in rows:
        with t.row(label):
            if key:
                reg("add", key, "/v", "csmt", "/t", "REG_DWORD", "/d", "1", "/f")
            try:
                app = t.run(env=dict(t.x.env(), **extra))
                app.window()
                # The window is up: Direct3D and its threads are started by then.
                pid = app.proc.pid
                check(_loaded(pid, "wined3d.dll"), "wined3d.dll is not loaded: not Direct3D")
                names = _thread_names(pid)
                check(("wined3d_cs" in names) == wanted,
                      f"threads {sorted(set(names))}; want wined3d_cs "
                      f"{'among them' if wanted else 'absent'}")
                check(app.end_with("Escape") == 0, "exit status not 0")
            finally:
                if key:
                    reg("delete", key, "/v", "csmt", "/f")


# Direct3D 9 calls that copy a render target's pixels back to the CPU, as Wine's d3d9 channel
# names them: each waits for the GPU to finish the frame.
READBACK_CALLS = ("d3d9_device_GetRenderTargetData", "d3d9_device_GetFrontBufferData")


def d3d9_calls_per_present(trace, skip):
    """From Wine's trace+d3d9 log: the readback calls, and LockRect calls, after the first
    `skip` presents, with the presents counted after them."""
    presents = 0
    readbacks = 0
    locks = 0
    for line in trace.splitlines():
        if ":trace:d3d9:" not in line:
            continue
        if "d3d9_device_Present " in line or "d3d9_swapchain_Present " in line:
            presents += 1
        elif presents < skip:
            continue
        elif any(f"{name} " in line for name in READBACK_CALLS):
            readbacks += 1
        elif "d3d9_surface_LockRect " in line or "d3d9_texture_2d_LockRect " in line:
            locks += 1
    return max(0, presents - skip), readbacks, locks


@case("pacing")
def no_render_target_read_back(t):
    """Under Direct3D nothing a frame draws is copied back from the GPU: not the buffer, not the
    overlay's kept copy (the library copies a preserved bitmap drawn into after every Present).
    The glyphs and sprites drawn once may be, in the first frames."""
    if t.wine.driver != "d3d":
        t.skipped.append("[every row] left out: the OpenGL driver does not go through Wine's "
                         "Direct3D")
        return
    skip = 30
    with t.row("the test scene, 3 s"):
        app = t.run(env=dict(t.x.env(), TOLVAR_WINEDEBUG="trace+d3d9"))
        app.window()
        time.sleep(3.0)
        check(app.end_with("Escape") == 0, "exit status not 0")
        presents, readbacks, locks = d3d9_calls_per_present(app.errors, skip)
        print(f"  {presents} presents after the first {skip}: {readbacks} render-target "
              f"readbacks, {locks} surface locks")
        check(presents >= 30, f"only {presents} presents after the first {skip} in 3 s")
        check(readbacks == 0 and locks == 0,
              f"{readbacks} render-target readbacks and {locks} surface locks in {presents} "
              f"presents after the first {skip}")


@case("startup")
def session_end_like_the_close_button(t):
    """The session's end (logoff or shutdown: WM_QUERYENDSESSION, then WM_ENDSESSION to every
    window of the process, here from wineboot --end-session, which ends a process still there
    once each window has returned from WM_ENDSESSION) ends the game as the window's close button
    does, windowed or full-screen: the normal shutdown, every line of the lifecycle log, status
    0."""
    rows = [
        # label, full-screen first
        ("windowed", False),
        ("full-screen", True),
    ]
    for label, full in rows:
        with t.row(label):
            app = t.run()
            app.window()
            if full:
                app.press("alt", "Return")
                app.wait_fullscreen(0)
            try:
                ended = subprocess.run([WINE64, "wineboot", "--end-session"],
                                       env=t.wine.env(t.x.env()), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, timeout=60, check=False)
            finally:
                # Any other process of the prefix with a window was ended with it.
                t.wine.restart()
            check(ended.returncode == 0, f"wineboot --end-session: status {ended.returncode}, "
                  f"{ended.stderr.decode(errors='replace')[-500:]}")
            rc = app.wait_exit(timeout=10, what="the session's end")
            check(rc == 0, f"exit status {rc}, want 0; stdout:\n{app.output}")
            check_log(app, LOG_START + LOG_END)
