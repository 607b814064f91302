"""The diagnostic overlay: its five lines, their colours and places, the monitor line
following the window from monitor to monitor, with a bitmap and a TrueType font."""

from harness import (CYAN, PINK, RED, WHITE, case, check, expected_overlay, wait_for,
                     wait_overlay)


@case("overlay")
def overlay_follows_window(t):
    """Read with the suite's bitmap font: every frame reports the monitor that holds the
    window's top-left corner (right edges exclusive; none holds it: 0), the position
    and the size, without any key press. A window manager that keeps a program's moves on
    one monitor (mutter) or on the screen (kwin) refuses some places: those rows are left
    out under it, and the report says so."""
    app = t.run({}, font="bitmap")
    app.window()
    rows = [
        # client top-left corner, monitor reported
        ((2100, 100), 1),
        ((300, 200), 0),
        ((1920, 100), 1),   # first column of monitor 1
        ((1919, 100), 0),   # last column of monitor 0
        ((1980, -1), 0),    # above monitor 1: on no monitor, though mostly on monitor 1
        ((1000, 300), 0),
    ]
    for (x, y), monitor in rows:
        why = app.move_refused(x, y)
        if why:
            t.not_here(f"({x}, {y})", why)
            continue
        geo = app.move(x, y)
        wait_overlay(app, (x, y), 2, (320, 240), expected_overlay(monitor, (x, y), (640, 480), 320))
        check(app.geometry() == geo, f"the window moved by itself from {tuple(geo)}")
    check(app.quit() == 0, f"exit status {app.rc}")


def _ink(shot, geo, colour):
    """Bounding box (x0, y0, x1, y1), in logical pixels of a zoom-2 window, of the pixels
    of exactly `colour`."""
    box = shot.crop(*geo).bbox(colour)
    return box and ((box[0] - geo.x) // 2, (box[1] - geo.y) // 2,
                    (box[2] - geo.x + 1) // 2, (box[3] - geo.y + 1) // 2)


@case("overlay")
def overlay_truetype(t):
    """With the TrueType font each line is drawn in its colour at its place, and the
    configured size is the size the text is drawn at."""
    heights = {}
    for size in (10, 20):
        app = t.run({"Style.sizeFont": str(size)})
        app.window()
        geo = app.geometry()
        shot = app.wait_image(geo, 2)
        boxes = {name: _ink(shot, geo, colour) for name, colour in
                 (("white", WHITE), ("cyan", CYAN), ("red", RED), ("pink", PINK))}
        check(all(boxes.values()), f"size {size}: a text colour is missing: {boxes}")
        # Antialiased glyphs reach the full colour only where they cover whole pixels, so
        # each colour's pixels must lie inside its line's band: (x0, y0, x1, y1), logical.
        bands = {"white": (4, 2, 320, 2 + size + 4), "cyan": (4, 16, 320, 26 + size + 4),
                 "red": (4, 226, 320, 240), "pink": (180, 226, 320, 240)}
        for name, box in boxes.items():
            b = bands[name]
            check(b[0] <= box[0] and b[1] <= box[1] and box[2] <= b[2] and box[3] <= b[3],
                  f"size {size}: the {name} text is at {box}, outside its line's band {b}")
        white = boxes["white"]
        heights[size] = white[3] - white[1]
        check(app.quit() == 0, f"size {size}: exit status {app.rc}")
    check(heights[20] >= 1.6 * heights[10],
          f"line 1 is {heights[10]} pixels high at size 10 and {heights[20]} at size 20")


@case("overlay")
def overlay_truetype_monitor_line(t):
    """With the TrueType font, line 1 of a window moved to the other monitor looks the same
    as in a window started there, and changes back when it returns."""
    def line1(app):
        geo = app.geometry()
        band = (geo.x, geo.y + 2, geo.w, 14 * 2)  # logical rows 1..14 at zoom 2

        def crop():
            shot = app.shot()
            return shot and shot.crop(*band)
        # Wait for a frame drawn at this position (line 2 reports it), then take line 1.
        return wait_for("line 1 with text on it", crop,
                        lambda c: c is not None and c.count(WHITE) > 0 and c.height == 28,
                        alive=app.alive)

    if t.cannot_express("a window started on monitor 1", start=1):
        return
    refs = {}
    for monitor in (0, 1):
        app = t.run({"Screen.monitor": str(monitor)})
        app.window()
        app.wait_image(app.geometry(), 2)
        refs[monitor] = line1(app).rgb
        check(app.quit() == 0, f"exit status {app.rc}")
    check(refs[0] != refs[1], "line 1 looks the same on both monitors")

    app = t.run({"Screen.monitor": "0"})
    app.window()
    for (x, y), monitor in (((2200, 150), 1), ((400, 150), 0)):
        app.move(x, y)
        wait_for(f"line 1 to read monitor {monitor}", lambda: line1(app).rgb,
                 lambda rgb: rgb == refs[monitor], alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")
