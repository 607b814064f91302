"""A release archive as a player runs it: unpacked into an empty folder, started from there
with the config.ini and font shipped beside the program. Run by tests/release/check.py,
which names the unpacked folder in TOLVAR_RELEASE_DIR and its program as --exe; a Windows
one (.exe) runs under Wine, in the prefix named by TOLVAR_WINEPREFIX."""

import configparser
import os

from harness import (LOG_END, LOG_START, MONITOR_RECTS, REPO, Rect, case, check, check_log,
                     check_window_icon, read_icon_png)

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


# A desktop entry's string escapes, undone before its Exec is split into arguments.
STRING_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}


def desktop_exec(path):
    """The command a launcher runs for the desktop entry at path, by freedesktop.org's rules
    for desktop entries: the Exec value's string escapes undone, then split at blanks outside
    double quotes, where a backslash takes the next of " ` $ \\ as it is; %k is the entry's
    own path."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    raw = entry["Desktop Entry"]["Exec"]
    value, i = "", 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw):
            value += STRING_ESCAPES.get(raw[i + 1], raw[i:i + 2])
            i += 2
        else:
            value += raw[i]
            i += 1
    args, arg, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
            arg += value[i + 1]
            i += 1
        elif c == '"':
            quoted = not quoted
            arg = arg or ""
        elif c == " " and not quoted:
            if arg is not None:
                args.append(arg)
            arg = None
        else:
            arg = (arg or "") + c
        i += 1
    check(not quoted, f"{path}: Exec {raw!r} leaves a quote open")
    if arg is not None:
        args.append(arg)
    return [path if a == "%k" else a for a in args]


@case("release")
def desktop_entry(t):
    """The Linux archive's desktop entry started as a launcher starts it: its Exec, %k the
    entry's path, from a folder of the launcher's (an empty one). The game runs on the
    archive's own config.ini, so its window comes at the shipped size, titled tolvar, with
    the archive's icon at 16 to 64 pixels; Escape ends it with the usual log."""
    folder = os.environ.get("TOLVAR_RELEASE_DIR")
    check(folder, "TOLVAR_RELEASE_DIR names no unpacked archive")
    if t.exe.lower().endswith(".exe"):
        t.skipped.append("[desktop entry] the Windows archive has none: Explorer shows the "
                         "program's own icon")
        return
    app = t.app(config=False, font=None, argv=desktop_exec(os.path.join(folder,
                                                                        "tolvar.desktop")))
    app.title = "tolvar"
    app.start()
    app.window(timeout=60)
    app.wait_windowed(*SHIPPED["size"], timeout=30)
    side, pixels = read_icon_png(os.path.join(folder, "assets", "icon", "tolvar.png"))
    check_window_icon(t, app, side, pixels)
    check(app.quit(timeout=30) == 0, f"exit status {app.rc} after Escape")
    check_log(app, LOG_START + LOG_END)
