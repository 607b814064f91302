"""The window at start and its zoom: size, title, monitor, contents, and the
configuration values that decide them."""

from harness import MONITOR_RECTS, Rect, case, check, check_centred, expected_overlay


@case("window")
def opens_on_configured_monitor(t):
    """The window is zoom x the logical size, carries the configured title, stands centred
    on the configured monitor and shows the buffer enlarged zoom times with an overlay
    that reports that monitor, the window's position and its size."""
    long_title = "tolvar window title, long:" + " 0123456789 abcdefghij" * 45
    rows = [
        # monitor, zoom, logical size, title (None: the run's own tag)
        (0, 3, (320, 240), None),
        (1, 3, (320, 240), None),
        (1, 1, (400, 300), None),
        (0, 4, (256, 224), None),
        (1, 2, (320, 240), long_title),
    ]
    for monitor, zoom, (W, H), title in rows:
        label = f"monitor {monitor}, zoom {zoom}, {W}x{H}" + (", long title" if title else "")
        if t.cannot_express(label, monitor=monitor, start=monitor):
            continue
        with t.row(label):
            settings = {"Screen.monitor": str(monitor), "Screen.zoom": str(zoom),
                        "Screen.screenW": str(W), "Screen.screenH": str(H)}
            if title:
                settings["title"] = "{tag} " + title
            app = t.run(settings, font="bitmap")
            app.window()
            geo = app.wait_windowed(W * zoom, H * zoom)
            got_title = app.window_title()
            check(got_title == app.title, f"title {got_title!r}, want {app.title!r}")
            check_centred(geo, monitor, label, app.frame_extents())
            check(not app.fullscreen_state(), "the window is in full-screen state")
            app.wait_image(geo, zoom, (W, H),
                           expected_overlay(monitor, (geo.x, geo.y), (geo.w, geo.h), W))
            check(app.quit() == 0, f"exit status {app.rc}")


@case("window")
def alt_digit_sets_zoom(t):
    """Alt+1..4 resize the window to that many times the logical size, and the buffer
    fills it enlarged as many times, on both monitors."""
    for monitor in (0, 1):
        if t.cannot_express(f"monitor {monitor}", monitor=monitor, start=monitor):
            continue
        with t.row(f"monitor {monitor}"):
            app = t.run({"Screen.monitor": str(monitor)})
            app.window()
            # Alt+4 on the 768-pixel-high monitor would not fit; the window manager decides then.
            for k in ((1, 3, 4, 2, 4, 1) if monitor == 0 else (1, 3, 1, 2)):
                app.press("alt", str(k))
                geo = app.wait_windowed(320 * k, 240 * k)
                app.wait_image(None, k)
                centre = Rect(geo.x + geo.w // 2, geo.y + geo.h // 2, 0, 0)
                mon = MONITOR_RECTS[monitor]
                check(mon.x <= centre.x < mon.x + mon.w,
                      f"Alt+{k}: the window {tuple(geo)} left monitor {monitor}")
            check(app.quit() == 0, f"exit status {app.rc}")


@case("window")
def config_values_with_trailing_text(t):
    """Integers are read like atoi: leading blanks and a sign are taken, reading stops at
    the first other character, no digits read as 0."""
    rows = [
        # settings, full-screen expected, monitor, zoom
        ({"Screen.zoom": "3x"}, False, 0, 3),
        ({"Screen.monitor": "1x"}, False, 1, 2),
        ({"Screen.fullscreen": "yes"}, False, 0, 2),
        ({"Screen.zoom": "  +1 (small)", "Screen.monitor": " 1 "}, False, 1, 1),
        ({"Screen.fullscreen": "1 yes"}, True, 0, 2),
        ({"Screen.fullscreen": "-3"}, True, 0, 2),
        ({"Screen.zoom": "3x", "Screen.monitor": "1x", "Screen.fullscreen": "1 yes"}, True, 1, 3),
    ]
    for settings, full, monitor, zoom in rows:
        if t.cannot_express(str(settings), monitor=monitor, start=monitor):
            continue
        with t.row(str(settings)):
            app = t.run(settings)
            app.window()
            if full:
                # On the 1366x768 monitor 320x240 is enlarged 3 times (4 fits across, 3 down).
                app.wait_fullscreen(monitor)
                mon = MONITOR_RECTS[monitor]
                x, y, s = ((320, 60, 4) if monitor == 0 else (203, 24, 3))
                app.wait_image(Rect(mon.x + x, mon.y + y, 0, 0), s)
                app.press("alt", "Return")
            geo = app.wait_windowed(320 * zoom, 240 * zoom)
            mon = MONITOR_RECTS[monitor]
            check(mon.x <= geo.x < mon.x + mon.w, f"window {tuple(geo)} not on monitor {monitor}")
            app.wait_image(None, zoom)
            check(app.quit() == 0, f"exit status {app.rc}")
