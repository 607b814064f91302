"""Monitors that come and go while the game runs: switched off under a window or a
full-screen display, plugged in and used, moved and given another mode; and the window
manager's close. Each case lays the two monitors out again when it ends."""

import contextlib

from harness import (LOG_END, LOG_START, Rect, bar_pixels_not_black, case, check, check_log,
                     expected_overlay, holds, read_overlay, wait_for)

def _monitors(t):
    """The desktop's active monitors as rectangles, in xrandr's (x, y) order."""
    return [Rect(x, y, w, h) for (w, h, x, y) in t.x.monitors_from_xrandr()]


def _set_outputs(t, rects, want):
    """Gives output i the rectangle rects[i] where that is not None, and waits until the
    active monitors are `want`."""
    for index, rect in enumerate(rects):
        if rect is not None:
            t.x.set_output(index, rect)
    return wait_for(f"the monitors {want}", lambda: _monitors(t), lambda m: m == want, timeout=10)


@contextlib.contextmanager
def _restored_monitors(t):
    try:
        yield
    finally:
        t.x.lay_out_monitors()


def _off(t, output):
    """Switches output `output` (0 or 1) off; returns the monitors left, which the desktop
    may also move (with output 0 off, output 1 goes to the desktop's origin)."""
    sizes = [(m.w, m.h) for i, m in enumerate(_monitors(t)) if i != output]
    t.x.set_output(output, None)
    return wait_for(f"only monitors of {sizes}", lambda: _monitors(t),
                    lambda ms: [(m.w, m.h) for m in ms] == sizes, timeout=10)


def _known_library_fault(t, output):
    """Allegro 5.2.8 to 5.2.10 crash inside the library when the monitor the display was
    created on is switched off on Xorg (XWayland under mutter and kwin gives no crash); the
    game creates it on adapter 0 there, so only output 0. Says so when it skips the row."""
    if output == 0 and t.allegro_version < (5, 2, 11) and t.x.display_server == "Xorg":
        print(f"    known library fault: Allegro {t.allegro_text} crashes when the display's "
              f"own monitor goes; row skipped", flush=True)
        return True
    return False


def _layout(mon, W, H):
    scale = min(mon.w // W, mon.h // H)
    return scale, Rect(mon.x + (mon.w - W * scale) // 2, mon.y + (mon.h - H * scale) // 2,
                       W * scale, H * scale)


def _fullscreen_on(app, monitors, index, W=320, H=240, press=True):
    """Alt+Enter (or, with press False, nothing): the window covers monitor `index` of
    `monitors`, the buffer shows at the largest whole scale that fits it, centred, with black
    bars, and the overlay names that monitor."""
    mon = monitors[index]
    if press:
        app.press("alt", "Return")
    wait_for(f"full-screen on {tuple(mon)}", app.mode, lambda m: m[0] and m[1] == mon,
             alive=app.alive)
    scale, at = _layout(mon, W, H)
    app.wait_image(at, scale, (W, H), expected_overlay(index, (mon.x, mon.y), (mon.w, mon.h), W))
    holds(f"black bars around {tuple(at)}", lambda: bar_pixels_not_black(app.shot(), mon, at),
          lambda n: n == 0, alive=app.alive)


def _laid_out_again(app, monitors, index, W=320, H=240):
    """After the monitors changed under a full-screen window, with no key pressed: every frame
    at the new layout has black bars, also before the window covers the monitor again (an
    older picture, placed otherwise, would show in them), and the window then covers monitor
    `index` with the image laid out for it."""
    mon = monitors[index]
    scale, at = _layout(mon, W, H)
    # Where the window manager left the window as it was, the game covers the monitor by
    # leaving full-screen and entering it again, each switch awaited by the library: seconds
    # under a compositing window manager on a busy machine.
    shot = app.wait_image(at, scale, (W, H), timeout=25)
    stale = bar_pixels_not_black(shot, mon, at)
    check(stale == 0, f"{stale} pixels of the bars around {tuple(at)} are not black in a frame "
                      f"laid out for {tuple(mon)}")
    _fullscreen_on(app, monitors, index, W, H, press=False)


def _monitor_at(monitors, x, y):
    return next((i for i, m in enumerate(monitors)
                 if m.x <= x < m.x + m.w and m.y <= y < m.y + m.h), 0)


def _windowed_overlay(app, monitors, zoom=2, W=320):
    """The overlay of a window names the monitor under its corner and the place where the
    window now stands, also after the window manager moved it by itself; returns the
    monitor named."""
    def probe():
        geo = app.geometry()
        index = _monitor_at(monitors, geo.x, geo.y)
        want = expected_overlay(index, (geo.x, geo.y), (geo.w, geo.h), W)
        shot = app.shot()
        got = shot and read_overlay(shot, (geo.x, geo.y), zoom, W, 240)
        return index, want, got
    index, _, _ = wait_for("the overlay to read the window's monitor and place", probe,
                           lambda seen: seen[1] == seen[2], interval=0.1, alive=app.alive)
    return index


@case("monitors")
def monitor_off_under_window(t):
    """The monitor under the window is switched off: the game goes on wherever the window
    manager puts the window (openbox leaves part of it on the screen left), and Alt+Enter
    covers the monitor left."""
    for monitor, output in ((1, 1), (0, 0)):
        label = f"output {output} off under a window on monitor {monitor}"
        if t.cannot_express(label, start=monitor, change="off"):
            continue
        with t.row(label), _restored_monitors(t):
            if _known_library_fault(t, output):
                continue
            app = t.run({"Screen.monitor": str(monitor)}, font="bitmap")
            app.window()
            left = _off(t, output)
            holds("the game running", app.geometry, bool, alive=app.alive)
            _fullscreen_on(app, left, 0)
            check(app.quit() == 0, f"exit status {app.rc}")


@case("monitors")
def monitor_off_under_fullscreen(t):
    """The monitor a full-screen window covers is switched off: the game goes on, full-screen
    on the monitor left with no key pressed; the next Alt+Enter gives a window back, and the
    one after covers the monitor left again."""
    for monitor, output in ((1, 1), (0, 0)):
        label = f"output {output} off under full-screen on monitor {monitor}"
        if t.cannot_express(label, start=monitor, change="off"):
            continue
        with t.row(label), _restored_monitors(t):
            if _known_library_fault(t, output):
                continue
            app = t.run({"Screen.monitor": str(monitor)}, font="bitmap")
            app.window()
            _fullscreen_on(app, _monitors(t), monitor)
            left = _off(t, output)
            _laid_out_again(app, left, 0)
            app.press("alt", "Return")
            geo = app.wait_windowed(640, 480)
            _fullscreen_on(app, left, 0)
            check(app.quit() == 0, f"exit status {app.rc} after {tuple(geo)}")


@case("monitors")
def monitor_plugged_in(t):
    """A monitor switched on while the game runs is used: the window moved onto it names it,
    and Alt+Enter covers it at the largest whole scale that fits it, centred."""
    if t.cannot_express("output 1 off, then on", change="off") or \
            t.cannot_express("output 1 switched on", change="plug"):
        return
    with _restored_monitors(t):
        _off(t, 1)
        app = t.run({"Screen.monitor": "0"}, font="bitmap")
        app.window()
        both = [Rect(*m) for m in t.x.monitors]
        _set_outputs(t, [None, both[1]], want=both)
        app.move(2100, 100)
        check(_windowed_overlay(app, both) == 1, "the overlay does not name monitor 1")
        _fullscreen_on(app, both, 1)
        check(app.quit() == 0, f"exit status {app.rc}")


@case("monitors")
def monitor_back_with_another_mode(t):
    """Monitor 1 switched off and on again with another mode while the game runs: the
    window moved onto it names it, and Alt+Enter covers it at its new size, not the one the
    library read at start."""
    label = "monitor 1 off, then on with another mode"
    if t.cannot_express(label, change="off") or t.cannot_express(label, change="mode"):
        return
    with _restored_monitors(t):
        app = t.run({"Screen.monitor": "0"}, font="bitmap")
        app.window()
        _off(t, 1)
        back = _set_outputs(t, [None, Rect(1920, 0, 1920, 1080)],
                            want=[Rect(0, 0, 1920, 1080), Rect(1920, 0, 1920, 1080)])
        app.move(2100, 100)
        check(_windowed_overlay(app, back) == 1, "the overlay does not name monitor 1")
        _fullscreen_on(app, back, 1)
        check(app.quit() == 0, f"exit status {app.rc}")


@case("monitors")
def monitors_moved_and_resized(t):
    """Monitor 0 gets a smaller mode and monitor 1 moves beside it: the overlay and the
    full-screen layout use the new rectangles on both."""
    if t.cannot_express("monitor 0 given another mode", change="mode"):
        return
    # sway opens the window on the focused output, monitor 0.
    start = 0 if t.x.cannot_express(start=1) else 1
    with _restored_monitors(t):
        app = t.run({"Screen.monitor": str(start)}, font="bitmap")
        app.window()
        now = [Rect(0, 0, 1366, 768), Rect(1366, 0, 1366, 768)]
        _set_outputs(t, now, want=now)
        for index, corner in ((1, (1500, 100)), (0, (200, 100))):
            app.move(*corner)
            check(_windowed_overlay(app, now) == index, f"the overlay does not name {index}")
            _fullscreen_on(app, now, index)
            app.press("alt", "Return")
            app.wait_windowed(640, 480)
        check(app.quit() == 0, f"exit status {app.rc}")


@case("monitors")
def window_manager_moves_window(t):
    """A zoom whose window does not fit where it stands makes the window manager move it by
    itself; the overlay and the monitor follow, with no move of the player's."""
    app = t.run({"Screen.monitor": "0"}, font="bitmap")
    app.window()
    monitors = _monitors(t)
    app.move(1000, 500)
    app.press("alt", "3")
    geo = app.wait_windowed(960, 720)
    check((geo.x, geo.y) != (1000, 500), f"the window manager left the window at {tuple(geo)}")
    _windowed_overlay(app, monitors, zoom=3)
    check(app.quit() == 0, f"exit status {app.rc}")


@case("monitors")
def close_button(t):
    """The window manager's close (its button, Alt+F4) ends the game as Escape does:
    the whole lifecycle in the log, exit status 0, windowed and full-screen."""
    for fullscreen in (False, True):
        with t.row("full-screen" if fullscreen else "windowed"):
            app = t.run({"Screen.fullscreen": str(int(fullscreen))}, font="bitmap")
            app.window()
            if fullscreen:
                wait_for("full-screen", app.fullscreen_state, alive=app.alive)
            t.x.close_window(app.wid)
            check(app.wait_exit(what="after the window manager's close") == 0,
                  f"exit status {app.rc}")
            check_log(app, LOG_START + LOG_END)


@case("monitors")
def mode_change_under_fullscreen(t):
    """The monitor under a full-screen window gets another mode, and the window manager gives
    the window the new size or leaves it as it was: the game follows with no key pressed, the
    window covering the monitor, the image at the largest whole scale that fits it, centred,
    and the bars black, never the older, differently placed picture."""
    rows = [
        # monitor (and its output), the new mode
        (1, (1920, 1080)),  # grows: scale 3 to 4, the old origin 312 rows too low
        (0, (1366, 768)),  # shrinks: scale 4 to 3
    ]
    for monitor, (w, h) in rows:
        label = f"output {monitor} to {w}x{h} under full-screen on monitor {monitor}"
        if t.cannot_express(label, start=monitor, change="mode"):
            continue
        with t.row(label), _restored_monitors(t):
            app = t.run({"Screen.monitor": str(monitor)}, font="bitmap")
            app.window()
            before = _monitors(t)
            _fullscreen_on(app, before, monitor)
            after = list(before)
            after[monitor] = Rect(before[monitor].x, before[monitor].y, w, h)
            _set_outputs(t, [after[i] if i == monitor else None for i in range(2)], want=after)
            _laid_out_again(app, after, monitor)
            check(app.quit() == 0, f"exit status {app.rc}")


@case("monitors")
def third_monitor_plugged_in(t):
    """A third monitor plugged in beside the two while the game runs is used: the window moved
    onto it names it by the next number, and Alt+Enter covers it at the largest whole scale
    that fits it, centred. The group's last case: sway cannot take an output away again."""
    if t.cannot_express("a third output plugged in", change="add"):
        return
    app = t.run({"Screen.monitor": "0"}, font="bitmap")
    app.window()
    new = Rect(3286, 0, 1280, 1024)
    t.x.add_output(new)
    now = wait_for(f"a third monitor {tuple(new)}", lambda: _monitors(t),
                   lambda m: len(m) == 3 and m[2] == new, timeout=10)
    app.move(new.x + 100, 100)
    check(_windowed_overlay(app, now) == 2, "the overlay does not name monitor 2")
    _fullscreen_on(app, now, 2)
    check(app.quit() == 0, f"exit status {app.rc}")
