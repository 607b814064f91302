"""The key bindings' edges as a player produces them: a held Alt+Enter switches once,
Enter and Alt re-pressed while the other is held do not switch again, lone keys do
nothing, Alt+digit re-arms, and no key stays down after a focus change."""

from harness import MONITOR_RECTS, case, check, holds, wait_for

WINDOW = (640, 480)  # the default 320x240 at zoom 2


def windowed(mode):
    return not mode[0] and (mode[1].w, mode[1].h) == WINDOW


def full(mode):
    return mode[0] and mode[1] == MONITOR_RECTS[0]


def _start(t, **settings):
    app = t.run(settings)
    app.window()
    app.wait_windowed(*WINDOW)
    return app


def _switches_back(app):
    """Releasing everything and pressing Alt+Enter switches again: the latch re-armed."""
    app.press("alt", "Return")
    app.wait_windowed(*WINDOW)


@case("keys")
def alt_enter_held_switches_once(t):
    """Alt+Enter held for many frames switches to full-screen once and stays there."""
    app = _start(t)
    app.keydown("alt", "Return")
    try:
        app.wait_fullscreen(0)
        holds("full-screen while Alt+Enter stays down", app.mode, full, duration=1.5,
              alive=app.alive)
    finally:
        app.keyup("Return", "alt")
    holds("full-screen after releasing Alt+Enter", app.mode, full, alive=app.alive)
    _switches_back(app)
    check(app.quit() == 0, f"exit status {app.rc}")


@case("keys")
def key_repressed_while_other_held(t):
    """Alt held and Enter pressed twice, or Enter held and Alt pressed twice: one switch."""
    for held, pressed in (("alt", "Return"), ("Return", "alt")):
        with t.row(f"{held} held"):
            app = _start(t)
            app.keydown(held)
            try:
                app.press(pressed)
                app.wait_fullscreen(0)
                app.press(pressed)
                holds(f"full-screen after {pressed} again with {held} held", app.mode, full,
                      alive=app.alive)
            finally:
                app.keyup(held)
            holds(f"full-screen after releasing {held}", app.mode, full, alive=app.alive)
            _switches_back(app)
            check(app.quit() == 0, f"exit status {app.rc}")


@case("keys")
def lone_and_other_keys_do_nothing(t):
    """Enter alone, Alt alone, a digit alone, and the keys that only look alike (keypad
    Enter and digits, the right-hand Alt, which the library reports as AltGr) change
    neither the mode nor the zoom."""
    app = _start(t)
    geo = app.geometry()
    code = t.x.keycode
    rows = [("Enter", ["Return"]), ("Alt", ["alt"]), ("3", ["3"]),
            ("Alt+keypad Enter", ["alt", code("KP_Enter")]),
            ("Alt+keypad 3", ["alt", code("KP_Next")]),
            ("right Alt+Enter", [code("Alt_R"), "Return"]),
            ("right Alt+3", [code("Alt_R"), "3"])]
    for label, keys in rows:
        app.press(*keys)
        holds(f"the 640x480 window after {label}", app.mode, lambda m: m == (False, geo),
              alive=app.alive)
    app.wait_image(geo, 2)
    # The same window does react to the real bindings.
    app.press("alt", "3")
    app.wait_windowed(960, 720)
    app.press("alt", "Return")
    app.wait_fullscreen(0)
    check(app.quit() == 0, f"exit status {app.rc}")


@case("keys")
def digit_rearms(t):
    """A digit re-arms whenever it or Alt is up: with Alt held, 2 then 3 then 2 again
    zooms to 2 a second time; with 2 held, each new press of Alt zooms to 2 again."""
    # Alt held throughout.
    app = _start(t, **{"Screen.zoom": "2"})
    app.keydown("alt")
    try:
        for k in (3, 2, 3, 2):
            app.press(str(k))
            app.wait_windowed(320 * k, 240 * k)
    finally:
        app.keyup("alt")
    check(app.quit() == 0, f"exit status {app.rc}")

    # 2 held throughout; Alt+3 in between, pressed while 2 is still down.
    app = t.run({"Screen.zoom": "1"})
    app.window()
    app.keydown("2")
    try:
        app.press("alt")
        app.wait_windowed(640, 480)
        app.press("alt", "3")
        app.wait_windowed(960, 720)
        app.press("alt")
        app.wait_windowed(640, 480)
    finally:
        app.keyup("2")
    check(app.quit() == 0, f"exit status {app.rc}")


@case("keys")
def no_key_stuck_after_focus_change(t):
    """A key released while another window has the focus must not stay down for the game:
    Alt held, focus to another window, Alt released there, focus back, then Enter alone
    must not switch (and the same with the roles of Alt and Enter exchanged)."""
    for held, alone in (("alt", "Return"), ("Return", "alt")):
        with t.row(f"{held} released elsewhere"):
            app = _start(t)
            app.keydown(held)
            try:
                t.client("xlogo", "-geometry", "200x150+100+100")
                wait_for("another window to take the focus",
                         lambda: t.x.run("xdotool", "getwindowfocus", check=False).strip(),
                         lambda w: w and w != app.wid, alive=app.alive)
            finally:
                app.keyup(held)
            t.x.run("xdotool", "windowactivate", "--sync", app.wid)
            wait_for("the game to have the focus back", app.focused, alive=app.alive)
            app.press(alone)
            holds(f"the window after {alone} alone (with {held} released elsewhere)", app.mode,
                  windowed, alive=app.alive)
            app.press("alt", "Return")
            app.wait_fullscreen(0)
            check(app.quit() == 0, f"exit status {app.rc}")
            t.stop_clients()
