"""Start and end of a run: the lifecycle log, exit statuses, and every start-up that
cannot work ending cleanly."""

import os
import signal

import harness
from harness import (ICON_PNG, LOG_END, LOG_ERROR, LOG_START, MONITOR_RECTS, WindowWatch,
                     case, check, check_log, check_window_icon, inside, read_icon_png)
from pixels import encode_png, write_png
from xserver import XServer

# A start-up failure must end the process within this time: never a hang.
FAIL_FAST = 5.0
LOG_GAME = "> + TolvarGame ! \n> + Game ! \n"


@case("startup")
def lifecycle_log(t):
    """Escape ends the run with status 0; Space takes the error path with status 1.
    The log is compared byte for byte."""
    rows = [
        # label, key, go full-screen first, log between start and end, status
        ("Escape", "Escape", False, "", 0),
        ("Escape while full-screen", "Escape", True, "", 0),
        ("Space", "space", False, LOG_ERROR, 1),
        ("Space while full-screen", "space", True, LOG_ERROR, 1),
    ]
    for label, key, full, middle, status in rows:
        with t.row(label):
            app = t.run()
            app.window()
            if full:
                app.press("alt", "Return")
                app.wait_fullscreen(0)
            rc = app.end_with(key)
            check_log(app, LOG_START + middle + LOG_END)
            check(rc == status, f"exit status {rc}, want {status}")


@case("startup")
def log_kept_when_killed(t):
    """Killed outright (SIGKILL, as a crash or an impatient system ends it), the game has left
    every line it logged before in its log file: the log is written line by line, never held
    in a buffer. SIGTERM ends it normally (the ends group)."""
    app = t.run()
    app.window()
    app.proc.send_signal(signal.SIGKILL)
    app.wait_exit()
    check_log(app, LOG_START)


def _check_fails_fast(app):
    rc = app.wait_exit(timeout=20)
    check(rc == 1, f"exit status {rc}, want 1; log:\n{app.output}")
    limit = FAIL_FAST * harness.DEADLINE_SCALE  # Wine alone takes seconds to start a program
    check(app.elapsed < limit, f"took {app.elapsed:.1f} s to fail (limit {limit:g} s)")


def _check_refused_before_window(t, app, named):
    """Starts app and checks that it ends at once with status 1 and no window at all, its
    log one message between construction and destruction, the message naming every word
    of `named`."""
    with WindowWatch(t) as watch:
        app.start()
        _check_fails_fast(app)
        created = watch.events("CreateNotify")
        made_by = watch.owners(created) if created else []
    check(not created, f"a window was created: {created}; made by: {made_by}")
    out = app.output
    lines = out.splitlines(keepends=True)
    check(len(lines) == 5 and out.startswith(LOG_GAME)
          and out.endswith("> - Game ! \n> - TolvarGame ! \n"),
          f"want construction, one message, destruction; got:\n{out}")
    for word in named:
        check(word in lines[2], f"the message {lines[2]!r} does not name {word}")


def _run_as_nobody(t, app):
    """Makes app run as an unprivileged user when the suite runs as root (root reads any
    file); every directory on the way must let that user in."""
    if os.geteuid() == 0:
        for d in (os.path.dirname(t.dir), t.dir, app.dir):
            os.chmod(d, 0o755)
        app.argv_prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


@case("startup")
def no_shared_memory(t):
    """On a server that shares no memory with the game (ssh -X, a server run by another
    user), the software renderer puts every frame with XPutImage: Escape still ends the run
    with status 0 and the whole log, windowed and full-screen, and no X error."""
    other = XServer(wm=t.x.wm_name, xorg_args=["-extension", "MIT-SHM"])
    other.start()
    suite, t.x = t.x, other
    try:
        check("MIT-SHM" not in other.run("xdpyinfo", "-queryExtensions"),
              "the private server still offers MIT-SHM")
        for label, full in [("windowed", False), ("full-screen", True)]:
            with t.row(label):
                app = t.run()
                app.window()
                if full:
                    app.press("alt", "Return")
                    app.wait_fullscreen(0)
                rc = app.end_with("Escape")
                check_log(app, LOG_START + LOG_END)
                check("X Error" not in app.errors, f"stderr: {app.errors}")
                check(rc == 0, f"exit status {rc}, want 0")
    finally:
        t.cleanup()
        t.x = suite
        other.stop()


@case("startup")
def config_rejected(t):
    """A config.ini that is missing, unreadable, no regular file (a named pipe blocked the
    start for good, a link to /dev/zero read until memory ran out), lacks a key or holds a
    size or zoom below 1, a frame rate that is not a whole number from 0 to 1000, or an icon
    key without a path: one message naming the file or key, status 1 at once, and no window
    at all."""
    rows = [("no config.ini", t.app(config=False), ["config.ini"])]
    for label, make, named in [
            ("config.ini is a directory", os.mkdir, ["config.ini"]),
            ("config.ini is a named pipe", os.mkfifo, ["config.ini", "named pipe"]),
            ("config.ini is a link to /dev/zero", lambda path: os.symlink("/dev/zero", path),
             ["config.ini", "device"])]:
        app = t.app(config=False)
        make(os.path.join(app.dir, "config.ini"))
        rows.append((label, app, named))
    for key, section in [("title", "global"), ("Screen.monitor", "[Screen]"),
                         ("Screen.fullscreen", "[Screen]"), ("Screen.zoom", "[Screen]"),
                         ("Screen.screenW", "[Screen]"), ("Screen.screenH", "[Screen]"),
                         ("Style.mainFont", "[Style]"), ("Style.sizeFont", "[Style]")]:
        name = key.rpartition(".")[2]
        rows.append((f"{key} absent", t.app({key: None}), [f"'{name}'", section]))
    for key, value in [("Screen.screenW", "0"), ("Screen.screenH", "-5"), ("Screen.zoom", "0"),
                       ("Screen.zoom", "two"), ("Screen.screenW", ""), ("Screen.frameRate", "-1"),
                       ("Screen.frameRate", "1001"), ("Screen.frameRate", "60fps"),
                       ("Screen.frameRate", ""), ("Style.icon", "")]:
        name = key.rpartition(".")[2]
        rows.append((f"{key} = {value!r}", t.app({key: value}), [f"'{name}'"]))

    for label, app, named in rows:
        if t.left_out(label):
            continue
        with t.row(label):
            _check_refused_before_window(t, app, named)


@case("startup")
def config_unreadable(t):
    """A config.ini the user may not read (run as an unprivileged user when root)."""
    app = t.app()
    os.chmod(os.path.join(app.dir, "config.ini"), 0)
    _run_as_nobody(t, app)
    app.start()
    _check_fails_fast(app)
    out = app.output
    check(out.startswith(LOG_GAME) and out.endswith("> - TolvarGame ! \n")
          and "config.ini" in out.removeprefix(LOG_GAME),
          f"want the lifecycle around a message naming config.ini; got:\n{out}")


@case("startup")
def impossible_sizes(t):
    """Display sizes whose products overflow an int, or that X11 or the graphics driver
    cannot have: status 1 within seconds, never a hang, with a message naming the key or
    the size, and the lifecycle closed."""
    rows = [
        ({"Screen.screenW": "2147483647", "Screen.zoom": "2"}, ["screenW", "2147483647"]),
        ({"Screen.screenH": "99999999999"}, ["screenH", "2147483647"]),
        ({"Screen.screenW": "65536", "Screen.screenH": "65536", "Screen.zoom": "1"},
         ["screenW", "screenH", "65536"]),
        ({"Screen.screenW": "100000", "Screen.zoom": "1"}, ["screenW", "100000"]),
        ({"Screen.screenW": "20000", "Screen.zoom": "1"}, ["screenW", "20000"]),
    ]
    for settings, any_of in rows:
        label = ", ".join(f"{k.rpartition('.')[2]} = {v}" for k, v in settings.items())
        with t.row(label):
            app = t.run(settings)
            _check_fails_fast(app)
            out = app.output
            middle = out.removeprefix(LOG_GAME).removeprefix("> + Window ! \n")
            check(out.startswith(LOG_GAME) and out.endswith("> - TolvarGame ! \n")
                  and any(w in middle for w in any_of),
                  f"want the lifecycle around a message naming one of {any_of}; got:\n{out}")


def _check_fails_after_window(app, named):
    """The window opened and the start failed after it: status 1 at once, the lifecycle
    closed around one message that names every word of `named`."""
    _check_fails_fast(app)
    out = app.output
    check(out.startswith(LOG_START) and out.endswith(LOG_END) and out.count("\n") == 7,
          f"want the lifecycle around one message; got:\n{out}")
    for word in named:
        check(word in out.splitlines()[3], f"the message does not name {word}:\n{out}")


def _unused_display():
    n = 90
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return n


@case("startup")
def library_cannot_start(t):
    """Set-up failures after the configuration was read: no X display (the window's own
    line), a font file that does not load as a font (named by its path); status 1 at once."""
    no_display = t.x.env()
    no_display.pop("DISPLAY")
    for label, env in [("DISPLAY unset", no_display),
                       ("DISPLAY without a server", t.x.env(DISPLAY=f":{_unused_display()}"))]:
        if t.left_out(label):
            continue
        with t.row(label):
            app = t.run(env=env)
            _check_fails_fast(app)
            check_log(app, LOG_START + "> failed to create display!\n" + LOG_END)

    broken = t.app({"Style.mainFont": "broken.ttf"})
    with open(os.path.join(broken.dir, "broken.ttf"), "wb") as f:
        f.write(b"not a font at all\n" * 10)
    with t.row("font file not a font"):
        broken.start()
        _check_fails_after_window(broken, ["broken.ttf", "'mainFont'"])


@case("startup")
def monitor_out_of_range(t):
    """A monitor that does not exist falls back to monitor 0 with one log line naming both;
    -1 is the library's default adapter and is not reported."""
    for value, reported in [("5", True), ("2", True), ("-2", True), ("-1", False)]:
        with t.row(f"monitor = {value}"):
            app = t.run({"Screen.monitor": value})
            app.window()
            geo = app.geometry()
            check(inside(geo, MONITOR_RECTS[0]), f"window {tuple(geo)} not on monitor 0")
            rc = app.quit()
            check(rc == 0, f"exit status {rc}")
            if not reported:
                check_log(app, LOG_START + LOG_END)
                continue
            out = app.output
            check(out.startswith(LOG_START) and out.endswith(LOG_END) and out.count("\n") == 7,
                  f"want exactly one line more than a normal run; got:\n{out}")
            line = out.splitlines()[3]
            check(f"monitor {value} " in line and "monitor 0" in line,
                  f"the line {line!r} does not say monitor {value} and monitor 0")


def _rewrite_config(app, change, encoding="utf-8"):
    """Replaces the run's config.ini by change(its text), written byte for byte in encoding."""
    path = os.path.join(app.dir, "config.ini")
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    with open(path, "wb") as f:
        f.write(change(text).encode(encoding))


@case("startup")
def config_editor_encodings(t):
    """config.ini as editors save it: a UTF-8 byte order mark reads as if absent, with LF
    or CRLF line ends and a title beyond ASCII; the window carries that exact title. A file
    saved as UTF-16 is refused as not UTF-8 text."""
    title = "{tag} Tölvär ✓ 試験"
    rows = [
        # label, title, byte order mark, line end
        ("byte order mark, LF", "{tag}", True, "\n"),
        ("byte order mark, CRLF, UTF-8 title", title, True, "\r\n"),
        ("CRLF, UTF-8 title", title, False, "\r\n"),
    ]
    for label, wanted, mark, end in rows:
        with t.row(label):
            app = t.app({"title": wanted})
            _rewrite_config(app, lambda text: ("\ufeff" if mark else "") + text.replace("\n", end))
            app.start()
            app.window()
            got = app.window_title()
            check(got == app.title, f"title {got!r}, want {app.title!r}")
            rc = app.quit()
            check_log(app, LOG_START + LOG_END)
            check(rc == 0, f"exit status {rc}")

    with t.row("UTF-16 with its byte order mark"):
        app = t.app()
        _rewrite_config(app, lambda text: text, "utf-16")  # the mark FF FE, then little-endian
        _check_refused_before_window(t, app, ["config.ini", "UTF-8"])


@case("startup")
def font_not_a_file(t):
    """A mainFont that is not a readable regular file with bytes in it: one message naming
    the key and the path, status 1 at once, and no window at all. A folder or an empty file
    can load as a font that draws nothing, and a named pipe would block the loader for good."""
    rows = [("missing", "fonts/none.ttf", None),
            ("the working directory", ".", None),
            ("a folder named like a font", "fonts.ttf", os.mkdir),
            ("a named pipe", "pipe.fnt", os.mkfifo),
            ("an empty file", "empty.fnt", lambda path: open(path, "wb").close()),
            ("a device", "/dev/null", None),
            ("unreadable", "DejaVuSans.ttf", lambda path: os.chmod(path, 0))]
    for label, path, make in rows:
        if t.left_out(label):
            continue
        with t.row(label):
            app = t.app({"Style.mainFont": path})
            if make:
                make(os.path.join(app.dir, path))
            if label == "unreadable":
                _run_as_nobody(t, app)
            _check_refused_before_window(t, app, ["'mainFont'", f"'{path}'"])


@case("startup")
def font_draws_nothing(t):
    """A font file that loads but draws no glyph of the overlay's text (TrueType at size 0)
    ends the start like a font that does not load: a message naming mainFont, the path and
    the size, status 1 at once."""
    app = t.run({"Style.sizeFont": "0"})
    _check_fails_after_window(app, ["'mainFont'", "'DejaVuSans.ttf'", "size 0"])


@case("startup")
def font_size_limit(t):
    """A font size (em, or line height when negative, in pixels) past the logical screen's
    smaller side or past 1024 is refused before any window opens, with a message naming
    sizeFont and the limit; today's slips (5000 for 50) hang the first frame. The limit
    itself is drawn, and the game ends on Escape."""
    refused = [
        # sizeFont, other settings, limit
        ("5000", {}, 240),
        ("100000", {}, 240),
        ("2147483647", {}, 240),
        ("-100000", {}, 240),
        ("-2147483648", {}, 240),
        ("1000", {}, 240),
        ("241", {}, 240),
        ("-241", {}, 240),
        ("201", {"Screen.screenW": "200", "Screen.screenH": "600", "Screen.zoom": "1"}, 200),
        ("1025", {"Screen.screenW": "1100", "Screen.screenH": "1100", "Screen.zoom": "1"}, 1024),
    ]
    for size, other, limit in refused:
        with t.row(f"sizeFont = {size}" + "".join(f", {k.rpartition('.')[2]} = {v}"
                                                 for k, v in other.items())):
            app = t.app({"Style.sizeFont": size, **other})
            _check_refused_before_window(t, app, ["'sizeFont'", str(limit), size])

    for size in ("240", "-240"):
        with t.row(f"sizeFont = {size} is drawn"):
            app = t.run({"Style.sizeFont": size})
            app.window()
            rc = app.quit()
            check_log(app, LOG_START + LOG_END)
            check(rc == 0, f"exit status {rc}")


# -- the window's icon ---------------------------------------------------------

def _checkered_icon(side):
    """A game's own icon, side x side: distinct colours in a pattern, a transparent corner and
    a pixel at half alpha, written as an RGBA PNG; returns its pixels."""
    pixels = []
    for y in range(side):
        for x in range(side):
            if x + y < side // 4:
                pixels.append(0)
            elif (x, y) == (side - 1, side - 1):
                pixels.append(0x80ff8040)
            else:
                pixels.append(0xff000000 | (x * 255 // side) << 16 | (y * 255 // side) << 8
                              | (0x80 if (x // 2 + y // 2) % 2 else 0x10))
    return pixels


def _write_icon(path, side, pixels):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)) for p in pixels)
    write_png(path, side, side, data, rgba=True)


@case("startup")
def window_icon(t):
    """The window's _NET_WM_ICON, what panels, task bars and Alt+Tab show: tolvar's own icon
    without the key (or named as the default config.ini names it), at 16, 32, 48 and 64 pixels,
    each assets/icon/tolvar.png enlarged whole, pixel for pixel, no smoothing; a game's own PNG
    from [Style] icon the same way, its alpha as written. Under Wine the program's icons reach
    X through Wine's driver: the small and big Windows icons, 16 and 32."""
    art_side, art = read_icon_png(ICON_PNG)
    own8 = _checkered_icon(8)
    own24 = _checkered_icon(24)
    rows = [
        # label, icon key (None: absent), file to write (path, side, pixels), art side, art
        ("tolvar's own, key absent", None, None, art_side, art),
        ("tolvar's own, named as config.ini does", "assets/icon/tolvar.png",
         ("assets/icon/tolvar.png", art_side, art), art_side, art),
        ("a game's own, 8 x 8", "mine.png", ("mine.png", 8, own8), 8, own8),
        ("a game's own, 24 x 24 in a folder with a blank", "art work/icon.png",
         ("art work/icon.png", 24, own24), 24, own24),
    ]
    for label, key, file, side, pixels in rows:
        if t.left_out(label):
            continue
        with t.row(label):
            app = t.app({} if key is None else {"Style.icon": key})
            if file:
                _write_icon(os.path.join(app.dir, file[0]), file[1], file[2])
            app.start()
            app.window()
            check_window_icon(t, app, side, pixels)
            rc = app.quit()
            check_log(app, LOG_START + LOG_END)
            check(rc == 0, f"exit status {rc}")


@case("startup")
def icon_rejected(t):
    """An icon key naming what cannot be an icon: missing, a folder, empty, a named pipe or a
    device (which would block or feed the reader), not a PNG (named like one), not square,
    past 256 pixels, a PNG header with no image behind it. One message
    naming the key and the path, status 1 at once, and no window at all."""
    square = encode_png(4, 4, bytes(4 * 4 * 4), rgba=True)
    rows = [
        # label, path, what to put there (bytes, a folder, or nothing)
        ("missing", "icons/none.png", None),
        ("a folder", "icons", "folder"),
        ("an empty file", "empty.png", b""),
        ("a named pipe", "pipe.png", "fifo"),
        ("a device", "/dev/null", None),
        ("text named like a PNG", "icon.png", b"not an image at all\n" * 4),
        ("a JPEG named like a PNG", "photo.png", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(40)),
        ("not square", "wide.png", encode_png(32, 16, bytes(32 * 16 * 4), rgba=True)),
        ("past 256 pixels", "big.png", encode_png(300, 300, bytes(300 * 300 * 4), rgba=True)),
        ("a header with no image", "cut.png", square[:40]),
    ]
    for label, path, content in rows:
        if t.left_out(label):
            continue
        with t.row(label):
            app = t.app({"Style.icon": path})
            target = os.path.join(app.dir, path)
            if content == "folder":
                os.makedirs(target, exist_ok=True)
            elif content == "fifo":
                os.mkfifo(target)
            elif content is not None:
                with open(target, "wb") as f:
                    f.write(content)
            _check_refused_before_window(t, app, ["'icon'", "[Style]", f"'{path}'"])
