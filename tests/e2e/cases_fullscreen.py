"""Full-screen presentation: Alt+Enter in and out on each monitor, the whole-number
scale and the centring measured in screen pixels, and the ways into it."""

import re
import threading
import time

import swaps
from harness import (MONITOR_RECTS, Rect, case, check, expected_overlay, holds, inside,
                     locate_image, wait_for)

# monitor, logical size, zoom, and the worked full-screen scale and offsets.
WORKED = [
    (0, (320, 240), 2, 4, (320, 60)),   # 1920x1080: 6 across, 4 down
    (1, (400, 300), 1, 2, (283, 84)),   # 1366x768: 3 across, 2 down
    (0, (256, 224), 3, 4, (448, 92)),   # 1920x1080: 7 across, 4 down
    (1, (320, 240), 2, 3, (203, 24)),   # 1366x768: 4 across, 3 down
]


def _settings(monitor, W, H, zoom, **more):
    s = {"Screen.monitor": str(monitor), "Screen.zoom": str(zoom),
         "Screen.screenW": str(W), "Screen.screenH": str(H)}
    s.update(more)
    return s


def _check_fullscreen_image(app, monitor, W, H, scale, offset):
    """The buffer enlarged `scale` times at `offset` on the monitor, its overlay
    reporting that monitor, its corner and its size."""
    mon = MONITOR_RECTS[monitor]
    at = Rect(mon.x + offset[0], mon.y + offset[1], W * scale, H * scale)
    return app.wait_image(at, scale, (W, H),
                          expected_overlay(monitor, (mon.x, mon.y), (mon.w, mon.h), W))


def _leave_fullscreen(app, monitor, W, H, zoom):
    """Alt+Enter back to the window: zoom x the logical size, on the same monitor, image whole."""
    app.press("alt", "Return")
    geo = app.wait_windowed(W * zoom, H * zoom)
    check(inside(geo, MONITOR_RECTS[monitor]), f"window {tuple(geo)} came back off monitor {monitor}")
    # The image in the window wherever it now stands: a switch back moves the window in
    # steps (Allegro's Direct3D switch resizes, then centres), and under load one step can
    # stand still longer than the settling time.
    app.wait_image(None, zoom, (W, H))


@case("fullscreen")
def alt_enter_on_each_monitor(t):
    """Alt+Enter covers the window's monitor and shows the buffer at the largest whole
    scale that fits, centred; Alt+Enter again gives back the zoomed window there."""
    for monitor, (W, H), zoom, scale, offset in WORKED:
        label = f"{W}x{H} on monitor {monitor}"
        if t.cannot_express(label, monitor=monitor, start=monitor):
            continue
        with t.row(label):
            app = t.run(_settings(monitor, W, H, zoom), font="bitmap")
            app.window()
            app.press("alt", "Return")
            app.wait_fullscreen(monitor)
            _check_fullscreen_image(app, monitor, W, H, scale, offset)
            _leave_fullscreen(app, monitor, W, H, zoom)
            check(app.quit() == 0, f"exit status {app.rc}")


@case("fullscreen")
def half_pixel_offset(t):
    """321x240 on the 1366-pixel-wide monitor: scale 3 leaves 403 columns, so the image
    starts half a pixel off the grid; which column its edge lands on is the driver's."""
    if t.cannot_express("321x240 on monitor 1", monitor=1, start=1):
        return
    app = t.run(_settings(1, 321, 240, 2))
    app.window()
    app.press("alt", "Return")
    app.wait_fullscreen(1)
    mon = MONITOR_RECTS[1]

    def found():
        return locate_image(app.shot(), mon)

    def plausible(box):
        return box is not None and abs(box[0] - (mon.x + 201.5)) <= 1 and box[1] == 24 \
            and abs(box[2] - 963) <= 1 and box[3] == 720
    wait_for("the 963x720 image at x 201.5 on monitor 1", found, plausible, alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")


@case("fullscreen")
def zoom_changed_while_fullscreen(t):
    """Alt+3 while full-screen leaves the full-screen image alone and shows as a 3x window
    once Alt+Enter leaves full-screen."""
    for monitor, (W, H), zoom, scale, offset in (WORKED[0], WORKED[3]):
        label = f"{W}x{H} on monitor {monitor}"
        if t.cannot_express(label, monitor=monitor, start=monitor):
            continue
        with t.row(label):
            app = t.run(_settings(monitor, W, H, zoom), font="bitmap")
            app.window()
            app.press("alt", "Return")
            full = app.wait_fullscreen(monitor)
            app.press("alt", "3")
            holds("full-screen after Alt+3", app.mode, lambda m: m == (True, full), alive=app.alive)
            _check_fullscreen_image(app, monitor, W, H, scale, offset)
            app.press("alt", "Return")
            app.wait_windowed(W * 3, H * 3)
            # Where the window stands is window_back_where_it_stood's; here, the zoom.
            app.wait_image(None, 3, (W, H))
            check(app.quit() == 0, f"exit status {app.rc}")


@case("fullscreen")
def starts_fullscreen_from_config(t):
    """fullscreen = 1 starts full-screen on the configured monitor with the image already
    scaled; the first Alt+Enter gives the zoom x logical window, the next one full-screen."""
    for monitor, (W, H), zoom, scale, offset in WORKED[:2]:
        label = f"{W}x{H} on monitor {monitor}"
        if t.cannot_express(label, monitor=monitor, start=monitor):
            continue
        with t.row(label):
            app = t.run(_settings(monitor, W, H, zoom, **{"Screen.fullscreen": "1"}), font="bitmap")
            app.window()
            app.wait_fullscreen(monitor)
            _check_fullscreen_image(app, monitor, W, H, scale, offset)
            _leave_fullscreen(app, monitor, W, H, zoom)
            app.press("alt", "Return")
            app.wait_fullscreen(monitor)
            _check_fullscreen_image(app, monitor, W, H, scale, offset)
            check(app.quit() == 0, f"exit status {app.rc}")


@case("fullscreen")
def fullscreen_follows_moved_window(t):
    """A window moved to the other monitor goes full-screen there, scaled for that
    monitor, and comes back as a window on it. The monitor is the one holding the
    window's top-left corner, also when most of the window stands on the other one (a place
    mutter does not let a program give a window: that row is left out under it)."""
    rows = [
        # monitor at start, client top-left after the move, monitor it then belongs to,
        # whether most of the window stands on another monitor
        (0, (2100, 100), 1, False),
        (1, (300, 200), 0, False),
        (0, (1700, 100), 0, True),  # 220 columns on monitor 0, 420 on monitor 1
    ]
    for start, dest, target, straddling in rows:
        if t.cannot_express(f"monitor {start}, moved to {dest}", monitor=target, start=start,
                            straddling=straddling):
            continue
        with t.row(f"monitor {start}, moved to {dest}"):
            app = t.run(_settings(start, 320, 240, 2), font="bitmap")
            app.window()
            why = app.move_refused(*dest)
            if why:
                t.not_here(f"monitor {start}, moved to {dest}", why)
                check(app.quit() == 0, f"exit status {app.rc}")
                continue
            app.move(*dest)
            app.press("alt", "Return")
            app.wait_fullscreen(target)
            _, _, _, scale, offset = WORKED[0] if target == 0 else WORKED[3]
            _check_fullscreen_image(app, target, 320, 240, scale, offset)
            app.press("alt", "Return")
            geo = app.wait_windowed(640, 480)
            check(inside(geo, MONITOR_RECTS[target]),
                  f"window {tuple(geo)} not back on monitor {target}")
            check(app.quit() == 0, f"exit status {app.rc}")


@case("fullscreen")
def window_back_where_it_stood(t):
    """Leaving full-screen puts the window back where the player left it, not centred."""
    for monitor, corner in ((0, (150, 120)), (1, (2000, 250))):
        label = f"monitor {monitor} at {corner}"
        if t.cannot_express(label, monitor=monitor, start=monitor):
            continue
        if t.x.wm_name == "sway":
            # sway centres a floating window as it leaves full-screen, whatever the program asks.
            t.not_here(label, "sway centres a window leaving full-screen")
            continue
        with t.row(label):
            app = t.run(_settings(monitor, 320, 240, 2), font="bitmap")
            app.window()
            placed = app.move(*corner)
            app.press("alt", "Return")
            app.wait_fullscreen(monitor)
            _, _, _, scale, offset = WORKED[0] if monitor == 0 else WORKED[3]
            _check_fullscreen_image(app, monitor, 320, 240, scale, offset)
            app.press("alt", "Return")
            app.wait_windowed(640, 480)
            # The library may put it back a moment after the mode switch.
            wait_for(f"the window back at {tuple(placed)}", app.mode,
                     lambda m: not m[0] and m[1] == placed, timeout=5, alive=app.alive)
            check(app.quit() == 0, f"exit status {app.rc}")


# Frame periods from Alt+Enter to the first frame in the new size: the key is seen in the next
# pass, the window manager's resize comes as the pass after draws, and one more for a busy
# machine.
SWITCH_FRAMES = 3
PACED = re.compile(r"^> frames paced by (?:vsync|the loop's wait) at ([0-9.]+) a second$", re.M)


def _paced_rate(app):
    """Frames a second as the game's log says it paces them."""
    found = wait_for("the pacing line in the log", lambda: PACED.findall(app.log),
                     alive=app.alive)
    return float(found[-1])


def _switch_periods(t, app, settled):
    """Alt+Enter pressed with the window's frames and key presses logged until the new mode
    has settled: frame periods from the press to the first frame in another size."""
    rate = _paced_rate(app)
    app.alive()  # Xlib's default handler would end the suite on a window that is gone
    log = {}
    started = threading.Event()
    stop = threading.Event()

    def run():
        try:
            env = t.x.env()
            log["frames"], log["presses"] = swaps.frame_log(
                env["DISPLAY"], int(app.wid), 30, started, stop, env.get("XAUTHORITY"))
        except RuntimeError as e:
            log["error"] = str(e)
            started.set()
    watcher = threading.Thread(target=run)
    watcher.start()
    try:
        started.wait(5)
        time.sleep(0.4)  # frames before the press give the period
        app.press("alt", "Return")
        settled()
        time.sleep(0.3)  # and a run of frames in the new mode after it
    finally:
        stop.set()
        watcher.join()
    check("error" not in log, f"the window's frames cannot be logged: {log.get('error')}")
    check(log.get("presses"), "the window took no key press while its frames were logged")
    periods = swaps.switch_frames(log["frames"], max(log["presses"]), 1 / rate)
    check(periods is not None, f"no run of frames in a new size after the press: {log['frames']}")
    return periods


@case("fullscreen")
def alt_enter_within_three_frames(t):
    """Alt+Enter shows the new mode within three frame periods of the key (the log's pacing
    rate), counted in the window's own frames (the X server's damage reports on it): from a
    window to full-screen, and from full-screen (as configured) back to the window."""
    if t.wine:
        # The Windows edge switches through the library (a Direct3D reset, or WGL's resize)
        # and waits for its own resize; only the X11 edge does without the library's wait.
        t.skipped.append("[every row] left out: under Wine the switch is the library's own")
        return

    def full(a):
        # Whichever monitor it opened on: sway opens a window on the focused output.
        return wait_for("full-screen on a monitor", a.mode,
                        lambda m: m[0] and m[1] in MONITOR_RECTS, alive=a.alive)

    for label, more, before, after in (
            ("to full-screen", {}, lambda a: a.wait_windowed(640, 480), full),
            ("back to the window", {"Screen.fullscreen": "1"}, full,
             lambda a: a.wait_windowed(640, 480))):
        with t.row(label):
            app = t.run(_settings(0, 320, 240, 2, **more), font="bitmap")
            app.window()
            before(app)
            periods = _switch_periods(t, app, lambda: after(app))
            print(f"    [{label}] {periods:.2f} frame periods to the new size")
            check(periods <= SWITCH_FRAMES,
                  f"the new size showed {periods:.2f} frame periods after Alt+Enter, "
                  f"want at most {SWITCH_FRAMES}")
            check(app.quit() == 0, f"exit status {app.rc}")
