"""A release archive as a player runs it: unpacked into an empty folder, started from there
with the config.ini and font shipped beside the program. Run by tests/release/check.py,
which names the unpacked folder in TOLVAR_RELEASE_DIR and its program as --exe; a Windows
one (.exe) runs under Wine, in the prefix named by TOLVAR_WINEPREFIX."""

import os

from harness import LOG_END, LOG_START, MONITOR_RECTS, REPO, Rect, case, check, check_log

WINE = os.path.join(REPO, "tests", "windows", "wine.sh")
# The shipped config.ini: monitor 0 (1920x1080), 320x240 at zoom 2, so full-screen scale 4
# at (320, 60).
SHIPPED = {"size": (640, 480), "monitor": 0, "scale": 4, "offset": (320, 60)}


def _runner(exe):
    if not exe.lower().endswith(".exe"):
        return ()
    prefix = os.environ.get("TOLVAR_WINEPREFIX")
    check(prefix, "a Windows program needs TOLVAR_WINEPREFIX, the Wine prefix to run it in")
    return (WINE, os.path.abspath(prefix))


@case("release")
def unpacked(t):
    """A window at the shipped zoom, Alt+Enter to full-screen on its monitor with the image
    at the whole scale, Escape to end with status 0 and the usual log."""
    folder = os.environ.get("TOLVAR_RELEASE_DIR")
    check(folder, "TOLVAR_RELEASE_DIR names no unpacked archive")
    # The unpacked program itself, not the suite's copy, in its own folder, not a fresh one
    # with a config of the suite's making.
    t.exe = os.path.join(folder, os.path.basename(t.exe))
    app = t.app(config=False, font=None, argv_prefix=_runner(t.exe))
    app.dir = folder
    app.title = "tolvar"
    app.start()
    # Wine's first frame through Direct3D on a software renderer takes seconds.
    app.window(timeout=60)
    app.wait_windowed(*SHIPPED["size"], timeout=30)
    app.press("alt", "Return")
    monitor = MONITOR_RECTS[SHIPPED["monitor"]]
    app.wait_fullscreen(SHIPPED["monitor"], timeout=30)
    scale = SHIPPED["scale"]
    dx, dy = SHIPPED["offset"]
    app.wait_image(Rect(monitor.x + dx, monitor.y + dy, 320 * scale, 240 * scale), scale,
                   timeout=30)
    check(app.quit(timeout=30) == 0, f"exit status {app.rc} after Escape")
    check_log(app, LOG_START + LOG_END)
