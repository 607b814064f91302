"""The frames a window shows, counted from the X server's damage reports on it: every frame the
program presents (a buffer swap, put into the window by the software renderer or by Wine)
damages the window. Read through the X libraries with ctypes: nothing to install beyond
libXdamage, which the X libraries' users have already."""

import ctypes
import ctypes.util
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


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _DamageNotify),
                ("pad", ctypes.c_long * 24)]


def _library(name):
    path = ctypes.util.find_library(name)
    if not path:
        raise RuntimeError(f"the library {name} is not installed")
    return ctypes.CDLL(path)


def frame_times(display_name, window, seconds):
    """Server times (seconds) of the frames `window` (an X window id) showed during the next
    `seconds`."""
    x11 = _library("X11")
    damage = _library("Xdamage")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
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
        x11.XFlush(dpy)
        stamps = []
        event = _Event()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if not x11.XPending(dpy):
                time.sleep(0.001)
                continue
            x11.XNextEvent(dpy, ctypes.byref(event))
            if event.type == event_base.value + _X_DAMAGE_NOTIFY:
                stamps.append(event.damage.timestamp)
    finally:
        x11.XCloseDisplay(dpy)  # the damage object goes with the connection
    # One frame is one report (put into the window in one request); two reports in the same
    # millisecond are taken as one frame, never as two.
    return [stamp / 1000.0 for stamp in sorted(set(stamps))]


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
