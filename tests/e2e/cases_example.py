"""The example game in examples/drift, a game derived from the shell's Game: its scene, the
shell's keys answered from a derived game, and the logical pixel under the mouse pointer.
Run with --exe pointing at a drift build and --group example."""

import time

import bitmapfont
from harness import (MONITOR_RECTS, App, Rect, case, check,
                     check_log, game_log, wait_for)

# What drift draws.
BACKGROUND = (24, 28, 48)
SPRITE = (240, 160, 40)
MARKER = (255, 0, 255)
TEXT = (220, 220, 220)
SPRITE_SIZE = 16
TEXT_AT = (2, 2)

# Where no window of the case stands: the pointer there is over no display of drift.
AWAY = (3200, 700)


class Drift(App):
    first_frame = BACKGROUND


def _start(t, W, H, zoom=2, monitor=0, fullscreen=False, speed=0, frame_rate=None):
    settings = {"Screen.screenW": str(W), "Screen.screenH": str(H), "Screen.zoom": str(zoom),
                "Screen.monitor": str(monitor), "Screen.fullscreen": "1" if fullscreen else "0",
                "Drift.speed": str(speed), "Screen.frameRate": frame_rate}
    app = Drift(t, settings, font="bitmap").start()
    app.window()
    return app


def _point_to(t, x, y):
    t.x.run("xdotool", "mousemove", str(x), str(y))


def _fullscreen_image(monitor, W, H):
    """The image's rectangle on the desktop and its scale, full-screen on `monitor`: the
    largest whole scale, centred; a half-pixel offset starts on the pixel below it."""
    mon = MONITOR_RECTS[monitor]
    s = min(mon.w // W, mon.h // H)
    return Rect(mon.x + (mon.w - W * s) // 2, mon.y + (mon.h - H * s) // 2, W * s, H * s), s


def _background_box(shot):
    box = shot and shot.bbox(BACKGROUND)
    return box and Rect(box[0], box[1], box[2] - box[0], box[3] - box[1])


def _wait_image(app, rect):
    """Waits until drift's background spans exactly `rect` (the image, enlarged)."""
    wait_for(f"the image at {tuple(rect)}", lambda: _background_box(app.shot()),
             lambda box: box == rect, alive=app.alive)


def _sprite_x(shot, image, scale):
    """The sprite's left edge in logical pixels when it shows whole, else None."""
    box = shot and shot.crop(*image).bbox(SPRITE)
    if not box or box[2] - box[0] != SPRITE_SIZE * scale:
        return None
    return (box[0] - image.x) / scale


def _check_speed(app, label, image, scale, W, H, speed):
    got = _measure_speed(app, image, scale, W, H)
    check(abs(got - speed) <= 0.15 * speed,
          f"{label}: the sprite moves {got:.1f} logical pixels a second, want {speed}")


def _measure_speed(app, image, scale, W, H, seconds=2.5):
    """Logical pixels per second the sprite moves, fitted to timed screenshots; also checks
    that it stands whole at the vertical middle."""
    loop = W + SPRITE_SIZE
    samples = []
    start = time.monotonic()
    while time.monotonic() < start + seconds or len(samples) < 6:
        app.alive()
        if time.monotonic() > start + seconds + 10:
            break
        before = time.monotonic()
        shot = app.shot()
        after = time.monotonic()
        x = _sprite_x(shot, image, scale)
        if x is None:
            continue  # entering or leaving at an edge
        top = image.y + (H - SPRITE_SIZE) // 2 * scale
        check(shot.get(int(image.x + x * scale), top) == SPRITE
              and shot.get(int(image.x + x * scale), top - 1) != SPRITE,
              f"the sprite's top-left corner is not at logical row {(H - SPRITE_SIZE) // 2}")
        if samples and x < samples[-1][1] - loop / 2:
            x += loop * round((samples[-1][1] - x) / loop)  # went round: keep counting
        samples.append(((before + after) / 2, x))
    check(len(samples) >= 6, f"the sprite showed whole in only {len(samples)} screenshots")
    n = len(samples)
    mt = sum(s[0] for s in samples) / n
    mx = sum(s[1] for s in samples) / n
    slope = sum((s[0] - mt) * (s[1] - mx) for s in samples) / \
        sum((s[0] - mt) ** 2 for s in samples)
    return slope


@case("example")
def scene_at_any_frame_rate(t):
    """The scene fills the window; the sprite crosses it at the configured 48 logical
    pixels per second both in a 256x144 window and full-screen at scale 7, frame rates
    far apart; Escape ends the run with status 0 and the shell's lifecycle log."""
    W, H, speed = 256, 144, 48
    _point_to(t, *AWAY)
    app = _start(t, W, H, zoom=1, speed=speed)
    geo = app.wait_windowed(W, H)
    _wait_image(app, geo)
    _check_speed(app, "window at zoom 1", geo, 1, W, H, speed)
    app.press("alt", "Return")
    app.wait_fullscreen(0)
    full, scale = _fullscreen_image(0, W, H)
    _wait_image(app, full)
    _check_speed(app, f"full-screen at scale {scale}", full, scale, W, H, speed)
    check(app.quit() == 0, f"exit status {app.rc}")
    check_log(app, game_log())


@case("example")
def same_distance_at_any_frame_rate(t):
    """Moved by the game's clock, the sprite covers the same distance in the same time at
    frameRate 30, 60 and 0 (unpaced): within a few logical pixels of speed times the time
    over 2.5 s."""
    W, H, speed, seconds, slack = 256, 144, 48, 2.5, 4.0
    _point_to(t, *AWAY)
    for value in ["30", "60", "0"]:
        with t.row(f"frameRate = {value}"):
            app = _start(t, W, H, zoom=2, speed=speed, frame_rate=value)
            geo = app.wait_windowed(2 * W, 2 * H)
            _wait_image(app, geo)
            got = _measure_speed(app, geo, 2, W, H, seconds=seconds)
            off = abs(got - speed) * seconds
            check(off <= slack, f"{got * seconds:.1f} logical pixels in {seconds:g} s, want "
                  f"{speed * seconds:g} ± {slack:g}")
            check(app.quit() == 0, f"exit status {app.rc}")


@case("example")
def shell_keys_from_a_derived_game(t):
    """Alt+1..4 resize the window and the image fills it; Alt+Enter shows the image at the
    largest whole scale, centred on the window's monitor, and back; on both monitors."""
    W, H = 256, 144
    _point_to(t, *AWAY)
    for monitor in (0, 1):
        with t.row(f"monitor {monitor}"):
            app = _start(t, W, H, zoom=2, monitor=monitor)
            # 1024x576 at zoom 4 fits the 1366x768 monitor too.
            for k in (1, 3, 4, 2):
                app.press("alt", str(k))
                geo = app.wait_windowed(W * k, H * k)
                _wait_image(app, geo)
            app.press("alt", "Return")
            app.wait_fullscreen(monitor)
            _wait_image(app, _fullscreen_image(monitor, W, H)[0])
            app.press("alt", "Return")
            _wait_image(app, app.wait_windowed(W * 2, H * 2))
            check(app.quit() == 0, f"exit status {app.rc}")


def _seen(app, origin, scale, at):
    """What the screen shows for a pointer at desktop point `at`: the coordinates drift
    prints (None without text) and whether the pixel under the pointer is the marker."""
    shot = app.shot()
    if shot is None:
        return None
    text = bitmapfont.read_text(shot, origin, scale, TEXT_AT, TEXT, 60) or None
    under = shot.covers(*at) and shot.get(*at) == MARKER
    return text, under, shot.contains(MARKER)


@case("example")
def marker_on_the_pixel_under_the_pointer(t):
    """Windowed at a zoom and full-screen between the bars, the game reports the logical
    pixel under the pointer and draws its marker on the pixel the pointer is on: at the
    image's corners, on a square's last display pixel, one past the image, in the bars,
    outside the window, and with the image half a pixel off the grid."""
    rows = [
        # label, settings, [(display point in the client area, logical pixel or None)]
        ("window at zoom 3", dict(W=256, H=144, zoom=3),
         [((0, 0), (0, 0)), ((2, 2), (0, 0)), ((3, 2), (1, 0)), ((151, 92), (50, 30)),
          ((767, 431), (255, 143)), ((770, 200), None)]),
        ("window at zoom 2 on monitor 1", dict(W=256, H=144, zoom=2, monitor=1),
         [((1, 1), (0, 0)), ((2, 1), (1, 0)), ((511, 287), (255, 143)), ((200, -30), None)]),
        ("full-screen, scale 7 at (64, 36)", dict(W=256, H=144, fullscreen=True),
         [((63, 36), None), ((64, 36), (0, 0)), ((70, 42), (0, 0)), ((71, 43), (1, 1)),
          ((1855, 1043), (255, 143)), ((1856, 1043), None), ((500, 1044), None),
          ((500, 35), None)]),
        # 1366 - 3 x 321 leaves 403 columns: the image starts at 201.5. Pixel 201's centre
        # is its left edge; inside, each third centre lies on the edge between two squares,
        # where the driver picks either, so the points inside avoid those columns.
        ("full-screen, scale 3 at (201.5, 24)", dict(W=321, H=240, monitor=1, fullscreen=True),
         [((200, 24), None), ((201, 24), (0, 0)), ((203, 100), (0, 25)), ((205, 100), (1, 25)),
          ((1163, 743), (320, 239)), ((1164, 743), None), ((600, 23), None)]),
    ]
    for label, cfg, points in rows:
        if t.left_out(label):
            continue
        with t.row(label):
            monitor = cfg.get("monitor", 0)
            fullscreen = cfg.get("fullscreen", False)
            _point_to(t, *AWAY)
            app = _start(t, cfg["W"], cfg["H"], zoom=cfg.get("zoom", 2), monitor=monitor,
                         fullscreen=fullscreen)
            if fullscreen:
                client = app.wait_fullscreen(monitor)
                image, scale = _fullscreen_image(monitor, cfg["W"], cfg["H"])
                # Where logical pixel 0 starts: half a pixel off the grid, on the pixel below.
                origin = (client.x + (client.w - cfg["W"] * scale) // 2, image.y)
            else:
                client = app.wait_windowed(cfg["W"] * cfg["zoom"], cfg["H"] * cfg["zoom"])
                scale = cfg["zoom"]
                origin = (client.x, client.y)
            for (px, py), logical in points:
                at = (client.x + px, client.y + py)
                _point_to(t, *at)
                if logical is None:
                    want = (None, False, False)
                else:
                    want = (f"{logical[0]}, {logical[1]}", True, True)
                wait_for(f"pointer at display pixel ({px}, {py}): coordinates, marker under "
                         f"the pointer, marker anywhere = {want}",
                         lambda: _seen(app, origin, scale, at), lambda seen: seen == want,
                         alive=app.alive)
            check(app.quit() == 0, f"exit status {app.rc}")
