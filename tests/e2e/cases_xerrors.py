"""A derived game whose X error handler ends the process on any X error, as Xlib's default
does (tests/e2e/programs/StrictXErrors.cpp): run with --exe pointing at
tolvar_strict_x_errors and --group xerrors. And the X error trap's own tests, which need a
server (tests/unit/window/x11/XErrorTrapTest.cpp): --exe tolvar_x11_tests --group xerrortrap."""

import re
import subprocess

from harness import (LOG_END, LOG_START, MONITOR_RECTS, Rect, WindowWatch, case, check, check_log,
                     wait_for)
from xserver import XServer

# The game's handler ends the process with this status and a line starting with STRICT_LINE.
STRICT_STATUS = 97
STRICT_LINE = "STRICT X ERROR"

# When the game installs its handler: before anything else, or after the shell's init, in
# front of whatever the shell installed there.
WHEN = [("handler from the start", "start"), ("handler from init", "init")]


# The failing request races the window's destruction on another connection (Allegro destroys
# it on its event connection, which its event thread flushes): a teardown that lets the error
# through to a handler installed after init showed it in 7 of 8 windowed exits, so each row
# exits this many times.
EXITS = 4


def _strict_app(t, when):
    return t.app(env=t.x.env(STRICT_X_ERRORS_AT=when))


def _check_ended_cleanly(app, rc):
    check(STRICT_LINE not in app.errors and rc != STRICT_STATUS,
          f"the game's handler saw an X error (status {rc}); stderr:\n{app.errors[-2000:]}")
    check_log(app, LOG_START + LOG_END)
    check(rc == 0, f"exit status {rc}, want 0")


def _monitors(t):
    return [Rect(x, y, w, h) for (w, h, x, y) in t.x.monitors_from_xrandr()]


def _switch(t, app, rect, want):
    t.x.set_output(1, rect)
    wait_for(f"the monitors {want}", lambda: _monitors(t), lambda m: m == want, timeout=10,
             alive=app.alive)


@case("xerrors")
def strict_start_and_exit(t):
    """Started and ended with Escape, windowed and full-screen: the game's handler sees no
    error and the run ends with status 0 and the whole log."""
    for label, when in WHEN:
        for mode, full in [("windowed", False), ("full-screen", True)]:
            with t.row(f"{label}, {mode}"):
                app = _strict_app(t, when).start()
                app.window()
                if full:
                    app.press("alt", "Return")
                    app.wait_fullscreen(0)
                _check_ended_cleanly(app, app.end_with("Escape"))


@case("xerrors")
def strict_monitor_off_and_on(t):
    """The window moved onto monitor 1, which is switched off (the window manager moves the
    window) and on again while the game runs: its handler sees no error."""
    for label, when in WHEN:
        with t.row(label):
            try:
                app = _strict_app(t, when).start()
                app.window()
                app.move(2100, 100)
                _switch(t, app, None, [MONITOR_RECTS[0]])
                app.alive()
                _switch(t, app, MONITOR_RECTS[1], MONITOR_RECTS)
                app.alive()
                _check_ended_cleanly(app, app.end_with("Escape"))
            finally:
                t.x.lay_out_monitors()


def _parent(t, wid):
    out = t.x.run("xwininfo", "-id", wid, "-tree")
    m = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", out)
    return m and (m.group(1), bool(m.group(2)))


@case("xerrors")
def strict_window_manager_restarted(t):
    """The window manager restarts while the game runs: it destroys the frame around the
    window, whose place the game then reads again about frames that are gone, and makes a
    new one. The game's handler sees no error, and Escape still ends the run cleanly."""
    if t.x.wm_name != "openbox":
        t.not_here("restart", "only openbox is restarted in place (openbox --restart)")
        return
    for label, when in WHEN:
        with t.row(label):
            app = _strict_app(t, when).start()
            app.window()
            frame, _ = _parent(t, app.wid)
            # The new openbox may get the old one's client slot, and with it the same ids:
            # the old frame's destruction tells the restart has happened.
            with WindowWatch(t) as watch:
                t.x.run("openbox", "--restart")
                wait_for("the old frame destroyed", watch.destroyed, lambda ids: frame in ids,
                         timeout=10, alive=app.alive)
            wait_for("the window in a new frame", lambda: _parent(t, app.wid),
                     lambda p: p and not p[1], timeout=10, alive=app.alive)
            t.x.run("xdotool", "windowactivate", "--sync", app.wid)
            _check_ended_cleanly(app, app.end_with("Escape"))


@case("xerrors")
def strict_exit_without_shared_memory(t):
    """On a server that shares no memory with the game (ssh -X), the display's teardown makes
    requests that fail there: the game's handler, from the start or from init, never sees
    them, windowed or full-screen."""
    other = XServer(wm=t.x.wm_name, xorg_args=["-extension", "MIT-SHM"])
    other.start()
    suite, t.x = t.x, other
    try:
        check("MIT-SHM" not in other.run("xdpyinfo", "-queryExtensions"),
              "the private server still offers MIT-SHM")
        for label, when in WHEN:
            for mode, full in [("windowed", False), ("full-screen", True)]:
                with t.row(f"{label}, {mode}"):
                    for _ in range(EXITS):
                        app = _strict_app(t, when).start()
                        app.window()
                        if full:
                            app.press("alt", "Return")
                            app.wait_fullscreen(0)
                        _check_ended_cleanly(app, app.end_with("Escape"))
    finally:
        t.cleanup()
        t.x = suite
        other.stop()


@case("xerrortrap")
def trap_tests(t):
    """The trap's tests on the suite's server: every test the program lists runs and passes."""
    listing = subprocess.run([t.exe, "--gtest_list_tests"], env=t.x.env(), capture_output=True,
                             text=True, timeout=30, check=True).stdout
    listed = len([line for line in listing.splitlines() if line.startswith("  ")])
    check(listed > 0, f"the program lists no tests:\n{listing}")
    app = t.app(config=False, font=None).start()
    rc = app.wait_exit(timeout=60)
    out = app.output
    check(rc == 0, f"exit status {rc}, want 0; output:\n{out}\nstderr:\n{app.errors[-2000:]}")
    passed = re.search(r"^\[  PASSED  \] (\d+) tests?\.$", out, re.M)
    check(passed and int(passed.group(1)) == listed,
          f"want all {listed} listed tests passed; output:\n{out}")
