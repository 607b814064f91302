"""Soak: one long run of mode switches and zoom changes in a mixed order on both monitors.
After every step the window must be where and as large as it should be; across the run the
process's resident memory must stay within a small bound and not trend upwards, its open
descriptors must not grow, its frames must not stall and the X server must not gain
windows."""

import os
import random
import re
import threading
import time

import soak_checks
import swaps
from harness import KEY_HOLD, MONITOR_RECTS, case, check, inside, wait_for

STEPS = 100  # mode switches and zoom changes; moves between monitors come on top
SEED = 20  # a fixed order, so a failure repeats; the failure message names the step
W, H = 320, 240
# Client positions, one per monitor, at which every zoom used there fits on the monitor. On
# monitor 1 the frame touches the top edge: 3 x 240 rows and a title bar fit 768 rows only so.
SPOTS = {0: (100, 60), 1: (MONITOR_RECTS[1].x + 120, None)}
# 4 x 240 rows do not fit the 768-row monitor; where such a window goes is the window
# manager's choice.
ZOOMS = {0: (1, 2, 3, 4), 1: (1, 2, 3)}
# Growth of resident memory allowed after the warm-up: the driver keeps buffers for the
# sizes it has seen, so the first round through every size and both monitors is not counted.
RSS_SLACK_KB = 24 * 1024
# Under AddressSanitizer freed memory waits in its quarantine (256 MB by default) before it is
# reused, so resident memory says nothing there; LeakSanitizer checks for leaks instead.
if os.environ.get("TOLVAR_SANITIZED"):
    RSS_SLACK_KB += 256 * 1024
# The least-squares slope of resident memory over the windowed steps after the warm-up, in
# kB a step: full-screen holds the driver's buffers for the monitor's size, so samples taken
# there would be noise. A leak of 300 kB on every switch to full-screen (23 of the 111 steps)
# gave 92 to 94; runs without one 21 to 29 (the driver's caches still filling).
RSS_SLOPE_KB = 55
# Descriptors open after the run beyond those open after the warm-up.
FD_SLACK = 0
# The longest time between two frames the window shows, a switch included (seconds).
STALL_S = 0.1
# A key whose effect cannot be seen (a zoom while full-screen) is held for this long: many
# frames even when the program runs slowly.
BLIND_HOLD = 0.5
# After a release, every key stays up this long, so the program sees a pass with nothing
# down: Alt+Enter re-arms only then, and Alt held across two steps would hide the second.
RELEASED = 2 * KEY_HOLD


def _fds(app):
    return len(os.listdir(f"/proc/{app.proc.pid}/fd"))


def _rss_kb(app):
    with open(f"/proc/{app.proc.pid}/status") as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))


# Xorg gives each client the window ids that share the bits above these (its default limit
# of 256 clients leaves 21 bits to a client's own resources).
CLIENT_SHIFT = 21


def _x_windows(t):
    """Every window the X server holds but the window manager's own: its frames and the
    helper windows it keeps as it likes (xfwm4 keeps one more after a window is gone)."""
    wm_client = int(t.x.wm_check_window(), 16) >> CLIENT_SHIFT
    ids = re.findall(r"^\s+(0x[0-9a-f]+) ", t.x.run("xwininfo", "-root", "-tree"), re.M)
    return sum(1 for i in ids if int(i, 16) >> CLIENT_SHIFT != wm_client)


class Soak:
    def __init__(self, t, app):
        self.t = t
        self.app = app
        self.monitor = 0
        self.zoom = 2
        self.full = False
        self.geo = app.geometry()  # while windowed; the place to come back to
        self.step = "start"
        self.fullscreen_on = {0: 0, 1: 0}
        self.fds_warm = None

    def hold_until(self, keys, what, probe, ok):
        """Holds the keys until ok(probe()) (the program polls keys once a frame, so a
        press is seen however slow a frame is), then releases them."""
        wait_for("the window to hold the focus", self.app.focused, timeout=5,
                 alive=self.app.alive)
        self.app.keydown(*keys)
        try:
            return wait_for(f"{self.step}: {what}", probe, ok, timeout=15, alive=self.app.alive)
        finally:
            self.release(keys)

    def release(self, keys):
        self.app.keyup(*reversed(keys))
        time.sleep(RELEASED)

    def toggle(self):
        if not self.full:
            self.hold_until(("alt", "Return"), f"full-screen on monitor {self.monitor}",
                            self.app.mode,
                            lambda m: m[0] and m[1] == MONITOR_RECTS[self.monitor])
            self.full = True
            self.fullscreen_on[self.monitor] += 1
            return
        w, h = W * self.zoom, H * self.zoom
        _, geo = self.hold_until(("alt", "Return"), f"a {w}x{h} window", self.app.mode,
                                 lambda m: not m[0] and (m[1].w, m[1].h) == (w, h))
        self.full = False
        # Back where it was before full-screen, even after a zoom change in between.
        check((geo.x, geo.y) == (self.geo.x, self.geo.y),
              f"{self.step}: window back at ({geo.x}, {geo.y}), was at "
              f"({self.geo.x}, {self.geo.y}) before full-screen")
        self.geo = geo

    def set_zoom(self, k):
        self.zoom = k
        if self.full:
            self.app.keydown("alt", str(k))
            time.sleep(BLIND_HOLD)
            self.release(("alt", str(k)))
            # Full-screen ignores the zoom; it shows once windowed (checked by the next toggle).
            mode = self.app.mode()
            check(mode == (True, MONITOR_RECTS[self.monitor]),
                  f"{self.step}: full-screen left or moved by Alt+{k}: {mode}")
            return
        _, geo = self.hold_until(("alt", str(k)), f"a {W * k}x{H * k} window", self.app.mode,
                                 lambda m: not m[0] and (m[1].w, m[1].h) == (W * k, H * k))
        check((geo.x, geo.y) == (self.geo.x, self.geo.y),
              f"{self.step}: zoom moved the window from ({self.geo.x}, {self.geo.y}) to "
              f"({geo.x}, {geo.y})")
        self.geo = geo

    def move_to(self, monitor):
        self.monitor = monitor
        if self.zoom not in ZOOMS[monitor]:
            self.set_zoom(max(ZOOMS[monitor]))
        x, y = SPOTS[monitor]
        self.geo = self.app.move(x, self.app.frame_extents()[2] if y is None else y)
        check(inside(self.geo, MONITOR_RECTS[monitor]),
              f"{self.step}: window {tuple(self.geo)} not wholly on monitor {monitor}")


def _plan(rng):
    """STEPS actions: ("toggle",) or ("zoom", k), with ("move",) between some of them,
    always ending windowed. The zoom chosen is always a change when windowed."""
    plan = [("move",)]  # start at a known spot
    full, monitor, zoom, done = False, 0, 2, 0
    while done < STEPS:
        if not full and rng.random() < 0.12:
            monitor = 1 - monitor
            plan.append(("move",))
            zoom = zoom if zoom in ZOOMS[monitor] else max(ZOOMS[monitor])
            continue
        if rng.random() < 0.5 or (done == STEPS - 1 and full):
            plan.append(("toggle",))
            full = not full
        else:
            k = rng.choice([z for z in ZOOMS[monitor] if full or z != zoom])
            plan.append(("zoom", k))
            zoom = k
        done += 1
    if full:
        plan.append(("toggle",))
    return plan


@case("soak")
def hundred_mixed_switches(t):
    """100 Alt+Enter and Alt+digit presses in a mixed order on both monitors, with
    moves between them: after each one the window has its size and place, a round trip
    through full-screen comes back to the same place, resident memory levels off (no rise
    after the warm-up by its least-squares slope), the descriptors open after the warm-up
    are all that are open at the end, no two frames lie more than 100 ms apart (the X
    server's damage reports on the window) and the X server holds no more windows at the
    end than at the start."""
    windows_before = _x_windows(t)
    app = t.run(font="bitmap")
    app.window()
    soak = Soak(t, app)
    windows_start = _x_windows(t)

    plan = _plan(random.Random(SEED))
    rss = []
    fulls = []  # whether each sample was taken full-screen
    warm_up = len(plan) // 5
    # The window's frames, as the X server's damage reports on it, from the warm-up's end.
    log = {}
    started = threading.Event()
    stop = threading.Event()

    def watch():
        env = t.x.env()
        log["frames"], _presses = swaps.frame_log(env["DISPLAY"], int(app.wid), 3600, started,
                                                  stop, env.get("XAUTHORITY"))
    watcher = threading.Thread(target=watch)
    try:
        _run_plan(soak, plan, warm_up, rss, fulls, app, watcher, started)
    finally:
        stop.set()
        if watcher.is_alive():
            watcher.join()
    rss_warm = max(rss[:warm_up])
    fds_warm, fds_end = soak.fds_warm, _fds(app)

    check(min(soak.fullscreen_on.values()) >= 5,
          f"the plan went full-screen too rarely on a monitor: {soak.fullscreen_on}")
    growth = max(rss[warm_up:]) - rss_warm
    check(growth <= RSS_SLACK_KB,
          f"resident memory grew by {growth} kB after the warm-up (allowed {RSS_SLACK_KB}); "
          f"samples every 10 steps in kB: {rss[::10]}")
    trend = soak_checks.slope([(i, kb) for i, (kb, full) in enumerate(zip(rss, fulls))
                               if i >= warm_up and not full])
    if not os.environ.get("TOLVAR_SANITIZED"):
        check(trend <= RSS_SLOPE_KB,
              f"resident memory rose by {trend:.1f} kB a step after the warm-up, windowed "
              f"(allowed "
              f"{RSS_SLOPE_KB}); samples every 10 steps in kB: {rss[::10]}")
    check(fds_end <= fds_warm + FD_SLACK,
          f"{fds_end} descriptors open after the run, {fds_warm} after the warm-up")
    times = [f[0] for f in log.get("frames", [])]
    check(len(times) > 100, f"only {len(times)} frames logged during the run")
    stalled = soak_checks.stalls(times, STALL_S)
    check(not stalled,
          f"{len(stalled)} stalls longer than {STALL_S * 1000:.0f} ms between frames, the "
          f"longest {max(g for _, g in stalled) * 1000 if stalled else 0:.0f} ms, at server "
          f"times {[round(a, 3) for a, _ in stalled[:10]]}")
    windows_end = _x_windows(t)
    check(windows_end <= windows_start,
          f"the X server holds {windows_end} windows after the run, {windows_start} before")
    app.wait_image(soak.geo, soak.zoom)
    check(app.quit() == 0, f"exit status {app.rc}")
    windows_after = wait_for(f"no more X windows than the {windows_before} before the program",
                             lambda: _x_windows(t), lambda n: n <= windows_before, timeout=5)
    gaps = [b - a for a, b in zip(times, times[1:])]
    print(f"    soak: {len(plan)} steps, full-screen on monitors {soak.fullscreen_on}, "
          f"resident memory {rss_warm} kB after warm-up, at most {max(rss)} kB, "
          f"{trend:.1f} kB a step after it; descriptors {fds_warm} after warm-up, {fds_end} "
          f"at the end; {len(times)} frames, the longest gap {max(gaps) * 1000:.0f} ms; "
          f"X windows {windows_start} during, {windows_after} after", flush=True)


def _run_plan(soak, plan, warm_up, rss, fulls, app, watcher, started):
    """Carries out the plan, a resident memory sample after each step (and whether it was
    taken full-screen); the frames are watched, and the descriptors counted, from the end of
    the warm-up."""
    for i, action in enumerate(plan):
        soak.step = f"step {i + 1} of {len(plan)} ({' '.join(map(str, action))}, monitor " \
            f"{soak.monitor}, zoom {soak.zoom}, {'full-screen' if soak.full else 'windowed'})"
        if action[0] == "toggle":
            soak.toggle()
        elif action[0] == "zoom":
            soak.set_zoom(action[1])
        else:
            soak.move_to(1 - soak.monitor if i else 0)
        rss.append(_rss_kb(app))
        fulls.append(soak.full)
        if i + 1 == warm_up:
            soak.fds_warm = _fds(app)
            app.alive()  # Xlib's default handler would end the suite on a window that is gone
            watcher.start()
            started.wait(5)

