"""The frames a window shows, counted from the X server's damage reports on it: every frame the
program presents (a buffer swap, put into the window by the software renderer or by Wine)
damages the window. Read through the X libraries with ctypes: nothing to install beyond
libXdamage, which the X libraries' users have already."""

import ctypes
import ctypes.util
import os
import time

_X_DAMAGE_NOTIFY = 0
_REPORT_RAW_RECTANGLES = 0


class _Rectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class _DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong), ("area", _Rectangle),
                ("geometry", _Rectangle)]


class _KeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _DamageNotify), ("key", _KeyEvent),
                ("pad", ctypes.c_long * 24)]


_KEY_PRESS = 2
_KEY_PRESS_MASK = 1


def _library(name):
    path = ctypes.util.find_library(name)
    if not path:
        raise RuntimeError(f"the library {name} is not installed")
    return ctypes.CDLL(path)


def frame_times(display_name, window, seconds):
    """Server times (seconds) of the frames `window` (an X window id) showed during the next
    `seconds`."""
    return [t for t, _w, _h in frame_log(display_name, window, seconds)[0]]


def frame_log(display_name, window, seconds, started=None, stop=None, xauthority=None):
    """What `window` (an X window id) showed during the next `seconds`, or until `stop` (a
    threading.Event) is set: its frames as (server time in seconds, width, height) and the
    server times of the key presses it took. `started`, an Event, is set once the reports are
    asked for. `xauthority`: the server's cookie file, where it wants one."""
    x11 = _library("X11")
    damage = _library("Xdamage")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    if xauthority:
        os.environ["XAUTHORITY"] = xauthority  # Xlib reads it as it connects
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open X display {display_name}")
    try:
        event_base = ctypes.c_int()
        error_base = ctypes.c_int()
        if not damage.XDamageQueryExtension(dpy, ctypes.byref(event_base),
                                            ctypes.byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        damage.XDamageCreate(dpy, window, _REPORT_RAW_RECTANGLES)
        x11.XSelectInput(dpy, ctypes.c_ulong(window), ctypes.c_long(_KEY_PRESS_MASK))
        x11.XSync(dpy, 0)
        if started is not None:
            started.set()
        stamps = {}
        presses = []
        event = _Event()
        end = time.monotonic() + seconds
        while time.monotonic() < end and not (stop is not None and stop.is_set()):
            if not x11.XPending(dpy):
                time.sleep(0.001)
                continue
            x11.XNextEvent(dpy, ctypes.byref(event))
            if event.type == event_base.value + _X_DAMAGE_NOTIFY:
                geometry = event.damage.geometry
                stamps.setdefault(event.damage.timestamp, (geometry.width, geometry.height))
            elif event.type == _KEY_PRESS:
                presses.append(event.key.time / 1000.0)
    finally:
        x11.XCloseDisplay(dpy)  # the damage object goes with the connection
    # One frame is one report (put into the window in one request); two reports in the same
    # millisecond are taken as one frame, never as two.
    return [(stamp / 1000.0, *stamps[stamp]) for stamp in sorted(stamps)], presses


# Frames per run of intervals the typical rate is read over (about 0.1 s at 60 a second).
RUN = 6


def frame_rates(display_name, window, seconds=4.0, settle=0.5):
    """Frames a second `window` shows over the next `seconds` after `settle` seconds (the
    reports of the window's own creation come first), two ways: (typical, overall)."""
    times = frame_times(display_name, window, settle + seconds)
    return rates(times, settle)


def rates(times, settle=0.0):
    """(typical, overall) frames a second of the frame times `times` (seconds), after the
    first `settle` seconds. Typical is read over runs of RUN intervals, one over the mean of
    the middle half of them: a frame lost here and there to a busy machine does not move it,
    nor do the server's millisecond times, nor a busy machine's scheduling, which hands a
    waiting program or the server the processor on the next tick (frames every 16 and
    20 ms instead of 16.67, the same 60 a second; single intervals read 62.5). Overall counts
    every frame between the first and the last."""
    times = [s for s in times if s >= times[0] + settle] if times else []
    if len(times) < RUN + 4:
        return 0.0, 0.0
    runs = sorted(b - a for a, b in zip(times, times[RUN:]))
    quarter = len(runs) // 4
    middle = runs[quarter:len(runs) - quarter]
    return RUN * len(middle) / sum(middle), (len(times) - 1) / (times[-1] - times[0])


# A frame in a new size counts as the new mode shown only when frames go on from it without a
# gap longer than GAP periods for RUNNING periods: the X server's resize damages the window
# too, while a program frozen in its switch presents nothing.
GAP = 2.0
RUNNING = 6.0


def switch_frames(frames, press, period):
    """How long a size change took to show after the key press at `press` (server seconds), in
    frame periods of `period` seconds: from the press to the first of `frames` ((time, width,
    height), as frame_log gives them) in another size than the last one before the press that
    frames follow at the usual pace. None when no frame comes before the press or none such
    after it (frames that stop before the run is over are no such run). A frame may come as
    several reports (one request per strip over plain XPutImage), so the period is given, not
    read from the reports."""
    before = [f for f in frames if f[0] <= press]
    if not before:
        return None
    shown = before[-1][1:]
    times = [f[0] for f in frames]
    for f in frames:
        if f[0] <= press or f[1:] == shown:
            continue
        # Up to the first frame past the run's end: frames that stop count as a gap.
        run = [t for t in times if f[0] <= t <= f[0] + RUNNING * period]
        past = [t for t in times if t > f[0] + RUNNING * period]
        if past and all(b - a <= GAP * period for a, b in zip(run, run[1:] + past[:1])):
            return (f[0] - press) / period
    return None
