"""The key bindings' edges as a player produces them: a held Alt+Enter switches once,
Enter and Alt re-pressed while the other is held do not switch again, lone keys do
nothing, Alt+digit re-arms, no key stays down after a focus change, and none is lost or
acts twice when the focus comes and goes in quick succession."""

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


def _other_window(t, app):
    """Starts xlogo, which takes the focus, and returns its window id."""
    t.client("xlogo", "-geometry", "200x150+40+40")
    ids = wait_for("xlogo's window",
                   lambda: t.x.run("xdotool", "search", "--onlyvisible", "--class", "xlogo",
                                   check=False).split(),
                   lambda found: len(found) == 1, alive=app.alive)
    wait_for("xlogo to take the focus",
             lambda: t.x.run("xdotool", "getwindowfocus", check=False).strip(),
             lambda w: w == ids[0], alive=app.alive)
    return ids[0]


def _flip(t, app, other, times, end_on_game=True):
    """Gives the focus to the other window and back, `times` times in quick succession (each
    change as fast as xdotool runs, a few frames at most), ending on the game or, when
    end_on_game is false, on the other window."""
    for _ in range(times):
        t.x.run("xdotool", "windowfocus", other)
        t.x.run("xdotool", "windowfocus", app.wid)
    if end_on_game:
        # The last change through the window manager, as a click would: Wine takes a window
        # for the active one only then.
        t.x.run("xdotool", "windowactivate", "--sync", app.wid)
        wait_for("the game to have the focus back", app.focused, alive=app.alive)
    else:
        t.x.run("xdotool", "windowfocus", "--sync", other)


def _sized(w, h):
    return lambda m: not m[0] and (m[1].w, m[1].h) == (w, h)


@case("keys")
def bindings_after_rapid_focus_changes(t):
    """The focus taken away and given back twenty times in quick succession while keys are
    held, some released while away: every binding acts once per press afterwards. Alt held
    throughout joins a digit pressed after (on Windows, once pressed again); Alt released while away is up (Enter alone does
    nothing) and, pressed again, joins a digit; Alt+Enter pressed while away and held as the
    focus comes back does not switch; Alt+Enter held across the changes does not switch
    again; then Alt+1..4 zoom, Alt+Enter switches once each way and Escape quits with 0."""
    app = _start(t)
    other = _other_window(t, app)
    t.x.run("xdotool", "windowactivate", "--sync", app.wid)
    wait_for("the game to have the focus", app.focused, alive=app.alive)

    # Alt pressed here and held through the changes. On X11 every key event carries the
    # modifiers the server holds, so a digit pressed now shows Alt down and zooms; the library
    # on Windows forgets its modifiers when the window is activated, so there Alt is held back
    # until pressed again.
    app.keydown("alt")
    try:
        _flip(t, app, other, 20)
        app.press("3")
        if t.wine:
            holds("the 640x480 window after 3 with Alt held from before the focus changes",
                  app.mode, _sized(640, 480), alive=app.alive)
        else:
            app.wait_windowed(960, 720)
    finally:
        app.keyup("alt")
    if t.wine:
        app.press("alt", "3")
        app.wait_windowed(960, 720)

    # Alt pressed here, released while away: not stuck down.
    app.keydown("alt")
    try:
        _flip(t, app, other, 20, end_on_game=False)
    finally:
        app.keyup("alt")
    _flip(t, app, other, 20)
    app.press("Return")
    holds("the 960x720 window after Enter alone (Alt released while away)", app.mode,
          _sized(960, 720), alive=app.alive)

    # The same, and Alt the last key the game saw pressed: pressed again, it joins 2.
    app.keydown("alt")
    try:
        _flip(t, app, other, 20, end_on_game=False)
    finally:
        app.keyup("alt")
    _flip(t, app, other, 20)
    app.press("alt", "2")
    app.wait_windowed(640, 480)

    # Alt+Enter pressed while away, held while the focus comes back and for longer than the
    # key repeat's delay.
    t.x.run("xdotool", "windowfocus", "--sync", other)
    app.keydown("alt", "Return")
    try:
        _flip(t, app, other, 20)
        holds("the 640x480 window with Alt+Enter held from another window", app.mode,
              _sized(640, 480), duration=1.5, alive=app.alive)
    finally:
        app.keyup("Return", "alt")
    holds("the 640x480 window after releasing Alt+Enter", app.mode, _sized(640, 480),
          alive=app.alive)

    # Alt+Enter pressed here (one switch), held through the changes, released here.
    app.keydown("alt", "Return")
    try:
        app.wait_fullscreen(0)
        _flip(t, app, other, 20)
        holds("full-screen with Alt+Enter held through the focus changes", app.mode, full,
              duration=1.5, alive=app.alive)
    finally:
        app.keyup("Return", "alt")
    holds("full-screen after releasing Alt+Enter", app.mode, full, alive=app.alive)
    app.press("alt", "Return")
    app.wait_windowed(*WINDOW)

    # Every binding, once per press.
    for k in (1, 4, 3, 2):
        app.press("alt", str(k))
        app.wait_windowed(320 * k, 240 * k)
    app.press("alt", "Return")
    app.wait_fullscreen(0)
    holds("full-screen after one Alt+Enter", app.mode, full, alive=app.alive)
    app.press("alt", "Return")
    app.wait_windowed(*WINDOW)
    holds("the 640x480 window after a second Alt+Enter", app.mode, windowed, alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")
