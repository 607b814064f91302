"""Frame pacing: the rate a window shows frames at, read from the X server's damage reports on
it (every frame presented damages the window), for each kind of [Screen] frameRate; and the
log line that says how frames are paced, once at start and again when that changes."""

import re

import swaps
from harness import LOG_END, LOG_START, case, check, wait_for

# A paced rate is checked only where the machine draws unpaced at least this many times
# faster: on a machine busy with other work (Wine's Direct3D on the software renderer is the
# slowest) the rate asked cannot show.
HEADROOM = 1.5
# The share of the frames asked for that must show, counting the ones a busy machine delays
# past their moment.
LOST = 0.8


def _line(rate):
    """The log line of a paced run at `rate`, by either means."""
    return re.compile(r"> frames paced by (?:vsync|the loop's wait) at " + re.escape(rate)
                      + r" a second\n")


def _check_log(app, *lines):
    """The whole log: the lifecycle's lines with the pacing lines between start and end. A
    measurement that took drawing slowed by a busy machine for vsync is corrected once the
    flips come faster: that line, right before the wait's at the same rate, is the one extra
    allowed."""
    log = app.log
    check(log.startswith(LOG_START) and log.endswith(LOG_END),
          f"the lifecycle log differs: {log!r}")
    middle = log[len(LOG_START):len(log) - len(LOG_END)]
    got = middle.splitlines(keepends=True)
    got = [line for i, line in enumerate(got)
           if not (i + 1 < len(got) and line.startswith("> frames paced by vsync at ")
                   and got[i + 1] == line.replace("by vsync", "by the loop's wait"))]
    check(len(got) == len(lines) and all(
        (want.fullmatch(g) if isinstance(want, re.Pattern) else want == g)
        for want, g in zip(lines, got)),
        f"the pacing lines differ: got {got}, want {[getattr(w, 'pattern', w) for w in lines]}")


def _rates(t, app):
    return swaps.frame_rates(t.x.env()["DISPLAY"], int(app.wid))


@case("pacing")
def frame_rate_from_swaps(t):
    """frameRate = 0 shows frames as fast as the machine draws them; absent, at the refresh
    rate of the monitor the window stands on (monitor 0: 60.00 Hz, 60 ± 2); 30, at 30 ± 1 a
    second. Each log names the pacing once, between the start and the end."""
    unpaced = None
    with t.row("frameRate = 0"):
        app = t.run({"Screen.frameRate": "0"})
        app.window()
        unpaced = _rates(t, app)[0]
        check(app.end_with("Escape") == 0, "exit status not 0")
        _check_log(app, "> frames unpaced\n")
    if unpaced is None:
        return
    for label, value, want, margin, text in [("frameRate absent", None, 60.0, 2.0, "60"),
                                             ("frameRate = 30", "30", 30.0, 1.0, "30")]:
        with t.row(label):
            if unpaced < HEADROOM * want:
                t.skipped.append(f"[{label}] left out: the machine draws only {unpaced:.1f} "
                                 f"frames a second unpaced")
                continue
            app = t.run({"Screen.frameRate": value})
            app.window()
            typical, overall = _rates(t, app)
            check(abs(typical - want) <= margin,
                  f"{typical:.2f} frames a second, want {want:g} ± {margin:g}")
            # Frames lost now and then on a busy machine; not every few frames.
            check(overall >= LOST * want,
                  f"{overall:.2f} frames a second overall, want at least {LOST * want:g}")
            check(app.end_with("Escape") == 0, "exit status not 0")
            _check_log(app, _line(text))


@case("pacing")
def rate_follows_the_monitor(t):
    """Started on monitor 1 (59.79 Hz), the game paces at its rate; moved onto monitor 0
    (60.00 Hz), at that one's, with a second log line."""
    app = t.run({"Screen.monitor": "1"})
    app.window()
    wait_for("the pacing line of monitor 1", lambda: app.log,
             lambda log: "at 59.79 a second" in log, alive=app.alive)
    app.move(100, 100)
    wait_for("the pacing line of monitor 0", lambda: app.log,
             lambda log: "at 60 a second" in log, alive=app.alive)
    check(app.end_with("Escape") == 0, "exit status not 0")
    _check_log(app, _line("59.79"), _line("60"))
