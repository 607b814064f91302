"""Under a tiling window manager the window gets a size of its own, here its whole monitor:
the image shows at the zoom, or at the largest whole scale under it that fits, centred in
the size the window really has, with black bars; never at scale 0. Run under i3 and under
sway with every window tiled (tests/e2e/CMakeLists.txt)."""

from cases_monitors import _off, _restored_monitors, _set_outputs
from harness import (MONITOR_RECTS, App, Rect, bar_pixels_not_black, case, check,
                     expected_overlay, wait_for)

BACKGROUND = (0, 20, 40)


class _Cropped(App):
    # The outline along the buffer's edges is cut off: the first frame shows the background.
    first_frame = BACKGROUND


def _floats(t):
    """True, with the case recorded as left out, where windows float."""
    if t.x.window_manager.tiles:
        return False
    t.not_here("every row", "windows float here; this group is for tiling window managers")
    return True


def _tiled(app, rect):
    """Waits until the window is tiled to `rect` (not full-screen); returns its rectangle."""
    return wait_for(f"the window tiled to {tuple(rect)}", app.mode,
                    lambda m: not m[0] and m[1] == rect, alive=app.alive)[1]


def _image_in(area, W, H, scale):
    """Where the W x H image at `scale` stands, centred in `area` (even leftovers only)."""
    w, h = W * scale, H * scale
    check((area.w - w) % 2 == 0 and (area.h - h) % 2 == 0,
          f"{W}x{H} at {scale} leaves an odd margin in {tuple(area)}: choose another size")
    return Rect(area.x + (area.w - w) // 2, area.y + (area.h - h) // 2, w, h)


def _check_shown(app, area, W, H, scale, monitor):
    """The image at `scale` centred in `area`, the overlay naming the window's real place and
    size, and not one bar pixel other than black."""
    image = _image_in(area, W, H, scale)
    shot = app.wait_image(image, scale, (W, H),
                          expected_overlay(monitor, (area.x, area.y), (area.w, area.h), W))
    bad = bar_pixels_not_black(shot, area, image)
    check(bad == 0, f"{bad} pixels of the bars around {tuple(image)} are not black")


@case("tiling")
def tiled_window_keeps_zoom_centred(t):
    """A 640x480 window (320x240 at zoom 2) tiled to the whole 1920x1080 monitor shows zoom
    2 centred; Alt+3, Alt+4 and Alt+1 change the scale in the same tile; Alt+Enter covers the
    monitor at scale 4 and the next Alt+Enter gives back the tile."""
    if _floats(t):
        return
    W, H = 320, 240
    mon = MONITOR_RECTS[0]
    app = t.run({"Screen.monitor": "0", "Screen.zoom": "2", "Screen.screenW": str(W),
                 "Screen.screenH": str(H)}, font="bitmap")
    app.window()
    tile = _tiled(app, mon)
    _check_shown(app, tile, W, H, 2, 0)
    for k in (3, 4, 1):
        app.press("alt", str(k))
        _check_shown(app, tile, W, H, k, 0)
    app.press("alt", "Return")
    app.wait_fullscreen(0)
    _check_shown(app, mon, W, H, 4, 0)
    app.press("alt", "Return")
    _check_shown(app, _tiled(app, mon), W, H, 1, 0)
    check(app.quit() == 0, f"exit status {app.rc}")


@case("tiling")
def tile_smaller_than_the_screen(t):
    """A 2000x1200 logical screen in a 1920x1080 tile: 1:1, centred, its middle shown (the
    edges cut off), never a black screen."""
    if _floats(t):
        return
    W, H = 2000, 1200
    mon = MONITOR_RECTS[0]
    app = _Cropped(t, {"Screen.monitor": "0", "Screen.zoom": "1", "Screen.screenW": str(W),
                       "Screen.screenH": str(H)}, font="bitmap").start()
    app.window()
    tile = _tiled(app, mon)
    # Logical (40, 60) at the tile's corner: background there, at the far corner and in the
    # middle; the outline along the buffer's edges is cut off.
    points = [(tile.x, tile.y), (tile.x + tile.w - 1, tile.y + tile.h - 1),
              (tile.x + tile.w // 2, tile.y + tile.h // 2), (tile.x + tile.w - 1, tile.y)]

    def colours():
        shot = app.shot()
        return shot and [shot.get(x, y) for x, y in points]
    wait_for(f"the background at {points}", colours,
             lambda c: c and all(p == BACKGROUND for p in c), alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")


@case("tiling")
def tile_follows_monitor_mode(t):
    """Monitor 0 given a 1600x900 mode: the tile shrinks with it and the image stays at zoom
    2, centred in the new tile."""
    if _floats(t):
        return
    label = "monitor 0 given another mode"
    if t.cannot_express(label, change="mode"):
        return
    W, H = 320, 240
    with _restored_monitors(t):
        app = t.run({"Screen.monitor": "0", "Screen.zoom": "2", "Screen.screenW": str(W),
                     "Screen.screenH": str(H)}, font="bitmap")
        app.window()
        _check_shown(app, _tiled(app, MONITOR_RECTS[0]), W, H, 2, 0)
        small = Rect(0, 0, 1600, 900)
        _set_outputs(t, [small, None], want=[small, Rect(1920, 0, 1366, 768)])
        _check_shown(app, _tiled(app, small), W, H, 2, 0)
        check(app.quit() == 0, f"exit status {app.rc}")


@case("tiling")
def tile_moves_when_its_monitor_goes(t):
    """Monitor 0 switched off under the tiled window: the window manager moves the workspace
    to the monitor left, and the image follows into the new tile at the zoom, centred, the
    overlay naming that monitor (now monitor 0)."""
    if _floats(t):
        return
    label = "monitor 0 switched off"
    if t.cannot_express(label, change="off"):
        return
    W, H = 320, 240
    with _restored_monitors(t):
        app = t.run({"Screen.monitor": "0", "Screen.zoom": "2", "Screen.screenW": str(W),
                     "Screen.screenH": str(H)}, font="bitmap")
        app.window()
        _check_shown(app, _tiled(app, MONITOR_RECTS[0]), W, H, 2, 0)
        left = _off(t, 0)
        _check_shown(app, _tiled(app, left[0]), W, H, 2, 0)
        check(app.quit() == 0, f"exit status {app.rc}")


@case("tiling")
def fullscreen_follows_monitor_mode(t):
    """Full-screen on monitor 0, which gets a 1600x900 mode: the window covers it at its new
    size and the image shows at scale 3 there, centred, with black bars."""
    if _floats(t):
        return
    label = "monitor 0 given another mode"
    if t.cannot_express(label, change="mode"):
        return
    W, H = 320, 240
    with _restored_monitors(t):
        app = t.run({"Screen.monitor": "0", "Screen.zoom": "2", "Screen.screenW": str(W),
                     "Screen.screenH": str(H)}, font="bitmap")
        app.window()
        _tiled(app, MONITOR_RECTS[0])
        app.press("alt", "Return")
        app.wait_fullscreen(0)
        _check_shown(app, MONITOR_RECTS[0], W, H, 4, 0)
        small = Rect(0, 0, 1600, 900)
        _set_outputs(t, [small, None], want=[small, Rect(1920, 0, 1366, 768)])
        wait_for(f"full-screen on {tuple(small)}", app.mode,
                 lambda m: m[0] and m[1] == small, alive=app.alive)
        _check_shown(app, small, W, H, 3, 0)
        check(app.quit() == 0, f"exit status {app.rc}")
