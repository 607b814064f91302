"""The input a game reads from the shell (tests/e2e/programs/InputLog.cpp, which logs each pass's
key events, text and gamepad buttons). Run with --exe pointing at tolvar_input_log and --group
input."""

import fcntl
import os
import re
import struct
import time

from harness import case, check, wait_for

WINDOW = (320, 240)  # zoom 1
# The library's key codes (allegro5/keycodes.h) of the keys the cases press.
KEYCODES = {"H": 8, "I": 9, "K": 11, "O": 15, "2": 29, "ESCAPE": 59, "BACKSPACE": 63,
            "ENTER": 67, "ALT": 219}
NAMES = {str(v): k for k, v in KEYCODES.items()}


def named(events):
    """"+67 -67" as ["+ENTER", "-ENTER"]: the program logs key codes."""
    return [e[0] + NAMES.get(e[1:], e[1:]) for e in events.split()]


def _logged(app, what):
    """The program's lines of one kind ("keys", "text"), their values joined in order."""
    return [m.group(1) for m in re.finditer(rf"^> {what}: (.*)\n", app.output, re.M)]


@case("input")
def presses_in_order_and_text_without_the_bindings(t):
    """Typed text, Alt+Enter twice, Alt+2, Enter, Backspace and more text: every key's press and
    release in the order typed and the characters, Backspace and Enter as control characters;
    the Enter of Alt+Enter and the 2 of Alt+2 nowhere, neither pressed, released nor typed,
    while the display does switch (full-screen and back, then zoom 2)."""
    app = t.run({"Screen.zoom": "1"})
    app.window()
    app.wait_windowed(*WINDOW)
    t.x.run("xdotool", "type", "--delay", "80", "hi")
    app.press("alt", "Return")
    app.wait_fullscreen(0)
    app.press("alt", "Return")
    app.wait_windowed(*WINDOW)
    app.press("alt", "2")
    app.wait_windowed(640, 480)
    app.press("Return")
    app.press("BackSpace")
    t.x.run("xdotool", "type", "--delay", "80", "ok")
    wait_for("the text typed last in the log", lambda: "".join(_logged(app, "text")),
             lambda text: text.endswith("ok"), alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")

    keys = named(" ".join(_logged(app, "keys")))
    want = ["+H", "-H", "+I", "-I", "+ALT", "-ALT", "+ALT", "-ALT", "+ALT", "-ALT", "+ENTER",
            "-ENTER", "+BACKSPACE", "-BACKSPACE", "+O", "-O", "+K", "-K", "+ESCAPE"]
    check(keys[:len(want)] == want and all(k.endswith("ESCAPE") for k in keys[len(want):]),
          f"key events {keys}, want {want}; log:\n{app.output}")
    text = "".join(_logged(app, "text"))
    check(text in ("hi\\x0d\\x08ok", "hi\\x0d\\x08ok\\x1b"),
          f"text {text!r}, want 'hi\\x0d\\x08ok' (and Escape's \\x1b); log:\n{app.output}")


# -- a gamepad through the kernel's uinput ----------------------------------------------------

UINPUT = "/dev/uinput"
EV_SYN, EV_KEY, EV_ABS = 0x00, 0x01, 0x03
BTN_SOUTH, BTN_EAST, ABS_X, ABS_Y = 0x130, 0x131, 0x00, 0x01
UI_SET_EVBIT, UI_SET_KEYBIT, UI_SET_ABSBIT = 0x40045564, 0x40045565, 0x40045567
UI_DEV_CREATE, UI_DEV_DESTROY = 0x5501, 0x5502
PAD_NAME = "tolvar e2e pad"


def uinput_unavailable():
    """Why no pad can be made through uinput on this machine, or None when one can."""
    if not os.path.exists(UINPUT):
        return f"no {UINPUT} on this machine"
    if not os.access(UINPUT, os.W_OK):
        return f"{UINPUT} is not writable"
    return None


class UinputPad:
    """A pad with two buttons and one stick, made through the legacy uinput set-up (a
    uinput_user_dev written to the device), which every kernel with uinput takes."""

    def __enter__(self):
        self.fd = os.open(UINPUT, os.O_WRONLY | os.O_NONBLOCK)
        for ev in (EV_KEY, EV_ABS):
            fcntl.ioctl(self.fd, UI_SET_EVBIT, ev)
        for btn in (BTN_SOUTH, BTN_EAST):
            fcntl.ioctl(self.fd, UI_SET_KEYBIT, btn)
        for axis in (ABS_X, ABS_Y):
            fcntl.ioctl(self.fd, UI_SET_ABSBIT, axis)
        absmax, absmin = [0] * 64, [0] * 64
        for axis in (ABS_X, ABS_Y):
            absmax[axis], absmin[axis] = 32767, -32768
        # name[80], input_id (bustype, vendor, product, version), ff_effects_max, absmax,
        # absmin, absfuzz, absflat.
        dev = struct.pack("80sHHHHi64i64i64i64i", PAD_NAME.encode(), 0x03, 0x1234, 0x5678, 1, 0,
                          *absmax, *absmin, *([0] * 64), *([0] * 64))
        os.write(self.fd, dev)
        fcntl.ioctl(self.fd, UI_DEV_CREATE)
        return self

    def emit(self, kind, code, value):
        os.write(self.fd, struct.pack("llHHi", 0, 0, kind, code, value))
        os.write(self.fd, struct.pack("llHHi", 0, 0, EV_SYN, 0, 0))

    def __exit__(self, *exc):
        fcntl.ioctl(self.fd, UI_DEV_DESTROY)
        os.close(self.fd)


@case("input")
def gamepad_plugged_in_while_running(t):
    """A pad made through uinput after the game started: the shell logs it connected under
    number 0 with its name, a press and release of its first button reach the game as pad 0's
    button 0, and the pad removed is logged disconnected; the game ends with status 0."""
    why = uinput_unavailable()
    if why:
        t.skipped.append(f"[gamepad] not run: {why}")
        return
    app = t.run({"Screen.zoom": "1"})
    app.window()
    check("gamepad" not in app.output, f"a gamepad before one was plugged in:\n{app.output}")
    with UinputPad() as pad:
        wait_for("the pad's line in the log", lambda: app.output,
                 lambda out: f"> gamepad 0 connected: {PAD_NAME}\n" in out, alive=app.alive)
        pad.emit(EV_KEY, BTN_SOUTH, 1)
        time.sleep(0.15)
        pad.emit(EV_KEY, BTN_SOUTH, 0)
        wait_for("pad 0's button 0 in the log", lambda: app.output,
                 lambda out: "> pad 0 pressed 0\n" in out and "> pad 0 released 0\n" in out,
                 alive=app.alive)
    wait_for("the pad's removal in the log", lambda: app.output,
             lambda out: f"> gamepad 0 disconnected: {PAD_NAME}\n" in out, alive=app.alive)
    check(app.quit() == 0, f"exit status {app.rc}")
