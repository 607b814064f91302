"""The README's two screenshots, taken on the suite's X server with the shipped font:
the default window at zoom 2, and full-screen letterboxed on the 1366x768 monitor."""

import os

from harness import MONITOR_RECTS, Rect


def take(t, dest):
    os.makedirs(dest, exist_ok=True)
    written = []

    app = t.run({"title": "tolvar"})
    app.window()
    geo = app.geometry()
    shot = app.wait_image(geo, 2)
    path = os.path.join(dest, "window-zoom2.png")
    shot.crop(*geo).save_png(path)
    written.append(path)
    app.quit()

    app = t.run({"title": "tolvar", "Screen.monitor": "1"})
    app.window()
    app.press("alt", "Return")
    app.wait_fullscreen(1)
    mon = MONITOR_RECTS[1]
    # 320x240 enlarged 3 times, centred: 203 pixels left and right, 24 above and below.
    shot = app.wait_image(Rect(mon.x + 203, mon.y + 24, 0, 0), 3)
    path = os.path.join(dest, "fullscreen-1366x768.png")
    shot.crop(*mon).save_png(path)
    written.append(path)
    app.quit()
    return written
