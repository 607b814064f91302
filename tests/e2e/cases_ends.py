"""How a run ends whatever happens around it: the X server going away under the game, the
system asking the process to end, and standard descriptors that are closed, broken or full."""

import select
import signal
import subprocess
import time

import harness
from harness import LOG_END, LOG_START, case, check, check_log, wait_for
from xserver import XServer

LOST = "> the X server connection was lost\n"
# The X server gone, the game must be gone this soon after.
END_WITHIN = 1.0


@case("ends")
def x_server_ends_under_the_game(t):
    """Xorg ended by TERM (a session's end) or KILL (a crash) under the running game, windowed
    and full-screen: the game ends within a second with status 1 and one line saying why, no
    crash and no hang. Each row has a server of its own to end."""
    rows = [
        # label, signal to Xorg, full-screen first
        ("TERM, windowed", signal.SIGTERM, False),
        ("TERM, full-screen", signal.SIGTERM, True),
        ("KILL, windowed", signal.SIGKILL, False),
        ("KILL, full-screen", signal.SIGKILL, True),
    ]
    for label, sig, full in rows:
        with t.row(label):
            other = XServer(wm=t.x.wm_name)
            other.start()
            suite, t.x = t.x, other
            try:
                app = t.run()
                app.window()
                if full:
                    app.press("alt", "Return")
                    app.wait_fullscreen(0)
                gone = other.end_under_clients(sig)
                rc = app.wait_exit(timeout=10, what="the X server gone")
                took = app.started + app.elapsed - gone
                check(rc == 1, f"exit status {rc}, want 1; stdout:\n{app.output}"
                      f"stderr:\n{app.errors[-1500:]}")
                limit = END_WITHIN * harness.DEADLINE_SCALE
                check(took < limit, f"ended {took:.2f} s after the server (limit {limit:g} s)")
                check_log(app, LOG_START + LOST)
                check("XIO" not in app.errors, f"Xlib's own message on stderr: {app.errors}")
            finally:
                t.cleanup()
                t.x = suite
                other.stop()


def _first_line_logged(app):
    wait_for("the first log line", lambda: app.log, lambda s: s.startswith("> + TolvarGame"),
             timeout=15, interval=0.01, alive=app.alive)


@case("ends")
def signals_end_like_the_close_button(t):
    """SIGTERM, SIGINT and SIGHUP end the game as the window's close button does, at any
    moment: the normal shutdown, every line of the lifecycle log, status 0."""
    rows = [
        # label, signal, when: "window" once it shows, "full-screen" once full-screen,
        # "start" as soon as the game exists (the window is still being made)
        ("SIGTERM", signal.SIGTERM, "window"),
        ("SIGINT", signal.SIGINT, "window"),
        ("SIGHUP", signal.SIGHUP, "window"),
        ("SIGTERM while full-screen", signal.SIGTERM, "full-screen"),
        ("SIGINT during the start", signal.SIGINT, "start"),
        ("SIGHUP during the start", signal.SIGHUP, "start"),
    ]
    for label, sig, when in rows:
        with t.row(label):
            app = t.run()
            if when == "start":
                _first_line_logged(app)
            else:
                app.window()
            if when == "full-screen":
                app.press("alt", "Return")
                app.wait_fullscreen(0)
            app.proc.send_signal(sig)
            rc = app.wait_exit(timeout=10, what=f"{label} sent")
            check(rc == 0, f"exit status {rc}, want 0; stdout:\n{app.output}")
            check_log(app, LOG_START + LOG_END)


@case("ends")
def closed_descriptors(t):
    """Started with standard descriptors closed (`tolvar >&-` and the like), the game shows its
    window and ends on Escape with status 0: none of its own or the library's files takes
    the place of the log's descriptor."""
    rows = [
        # label, redirections for sh
        ("stdout closed", ">&-"),
        ("stdout and stderr closed", ">&- 2>&-"),
        ("every standard descriptor closed", "<&- >&- 2>&-"),
    ]
    for label, closing in rows:
        with t.row(label):
            app = t.app(argv_prefix=["sh", "-c", f'exec "$0" {closing}'])
            app.start()
            app.window()
            rc = app.quit()
            check(rc == 0, f"exit status {rc}, want 0; stderr:\n{app.errors[-1500:]}")


@case("ends")
def log_nobody_can_take(t):
    """A log reader that leaves after the first line (`tolvar | head -n 1`) and a log on a full
    disk lose the log, never the game: it shows its window and ends on Escape with status 0."""
    rows = [
        # label, stdout
        ("reader gone after the first line", subprocess.PIPE),
        ("full disk", "/dev/full"),
    ]
    for label, stdout in rows:
        with t.row(label):
            app = t.app(stdout=stdout)
            app.start()
            if stdout is subprocess.PIPE:
                ready, _, _ = select.select([app.proc.stdout], [], [], 15 * harness.DEADLINE_SCALE)
                first = app.proc.stdout.readline() if ready else b""
                app.proc.stdout.close()
                check(first == b"> + TolvarGame ! \n", f"first line {first!r}")
            app.window()
            # The pacing line comes once the first frames are measured: a write after the
            # reader left, whatever else the run logs.
            time.sleep(1.0)
            app.alive()
            rc = app.quit()
            check(rc == 0, f"exit status {rc}, want 0; stderr:\n{app.errors[-1500:]}")
