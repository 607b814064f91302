#!/usr/bin/env python3
"""Runs the game under valgrind memcheck on the end-to-end suite's two-monitor X server
and fails on any invalid read or write, use of an uninitialised value or bad free that
valgrind.supp beside this file does not suppress. The suppressions name only code outside
the project (the dynamic loader, the graphics driver, the X libraries).

    tests/memcheck/memcheck.py --exe build-valgrind/tolvar [--keep DIR]

Two runs: start, Alt+Enter twice, Alt+3, Alt+1, Escape; and start, Space. Under valgrind
a frame takes seconds, and the game polls keys once a frame: every key is held until its
effect shows (the window's state, its size, the process's exit), with deadlines.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from harness import LOG_END, LOG_ERROR, LOG_START, MONITOR_RECTS, Context, Failure  # noqa: E402
from xserver import XError, XServer  # noqa: E402

SUPPRESSIONS = os.path.join(HERE, "valgrind.supp")
# Errors about memory use; leaks are the sanitizer build's business.
CHECKED_KINDS = {"InvalidRead", "InvalidWrite", "InvalidFree", "MismatchedFree", "InvalidJump",
                 "UninitCondition", "UninitValue", "SyscallParam", "Overlap", "ClientCheck",
                 "InvalidMemPool", "FishyValue"}
PROJECT_DIRS = ("app", "game", "window")
START = 300.0  # the driver's code generation runs under valgrind too
STEP = 120.0


def valgrind_args(xml_path):
    return ["valgrind", "--tool=memcheck", "--leak-check=no", "--track-origins=yes",
            "--num-callers=40", "--error-limit=no", "--gen-suppressions=all",
            f"--suppressions={SUPPRESSIONS}", "--xml=yes", f"--xml-file={xml_path}"]


def press_until(app, keys, what, seen, deadline=STEP):
    """Holds the keys until seen() is true. A press that shows nothing after a while is
    released and tried again after a pause as long as the wait: the game may have missed
    the release of the step before (a key re-arms only in a frame that sees it up)."""
    end = time.monotonic() + deadline

    def watched(wait):
        until = min(end, time.monotonic() + wait)
        while time.monotonic() < until:
            app.alive()
            if seen():
                return True
            time.sleep(0.2)
        return False

    wait = 10.0
    while True:
        app.keydown(*keys)
        try:
            if watched(wait):
                return
        finally:
            app.keyup(*reversed(keys))
        if watched(wait):
            return
        if time.monotonic() >= end:
            raise Failure(f"{what}: nothing seen after {deadline:g} s of pressing "
                          f"{'+'.join(keys)}; state: {app.mode()}")
        wait *= 2


def hold_until_exit(app, key):
    app.keydown(key)
    try:
        return app.wait_exit(timeout=STEP, what=f"{key} held")
    finally:
        app.keyup(key)


def run_modes(t, xml_path):
    app = t.run(argv_prefix=valgrind_args(xml_path))
    app.window(timeout=START)
    monitor = MONITOR_RECTS[0]
    press_until(app, ("alt", "Return"), "Alt+Enter into full-screen",
                lambda: app.mode() == (True, monitor))
    press_until(app, ("alt", "Return"), "Alt+Enter back to the window",
                lambda: (lambda m: not m[0] and (m[1].w, m[1].h) == (640, 480))(app.mode()))
    for k in (3, 1):
        press_until(app, ("alt", str(k)), f"Alt+{k}",
                    lambda k=k: (lambda m: not m[0] and (m[1].w, m[1].h) == (320 * k, 240 * k))(
                        app.mode()))
    rc = hold_until_exit(app, "Escape")
    return app, rc, LOG_START + LOG_END, 0


def run_space(t, xml_path):
    app = t.run(argv_prefix=valgrind_args(xml_path))
    app.window(timeout=START)
    rc = hold_until_exit(app, "space")
    return app, rc, LOG_START + LOG_ERROR + LOG_END, 1


SCENARIOS = (("modes", run_modes), ("space", run_space))


def frame_text(f):
    fn = f.findtext("fn") or "???"
    where = f.findtext("file")
    if where:
        return f"{fn} ({where}:{f.findtext('line')})"
    return f"{fn} ({f.findtext('obj') or '?'})"


def is_project(f):
    # By the source folder, so a build of a copy of the repository is judged alike.
    return os.path.basename(f.findtext("dir") or "") in PROJECT_DIRS


def findings(xml_path):
    """The unsuppressed memory errors of one run, each as text; the process must have
    finished writing the file."""
    root = ET.parse(xml_path).getroot()
    found = []
    for e in root.iter("error"):
        kind = e.findtext("kind")
        if kind not in CHECKED_KINDS:
            continue
        stacks = e.findall("stack")
        frames = stacks[0].findall("frame")
        own = is_project(frames[0])
        caller = next((f for f in frames if is_project(f)), None)
        where = "in the project's code" if own else \
            f"reached from the project's {frame_text(caller)}" if caller is not None else ""
        lines = [f"{kind} {where}: {e.findtext('what') or e.findtext('xwhat/text')}"]
        lines += ["    " + frame_text(f) for f in frames[:14]]
        aux = e.findtext("auxwhat")
        if aux:
            lines.append("  " + aux)
        if len(stacks) > 1:  # where an uninitialised value came from
            lines += ["    " + frame_text(f) for f in stacks[1].findall("frame")[:8]]
        raw = (e.findtext("suppression/rawtext") or "").strip()
        if raw and caller is None:
            lines.append("  suppression, if it is truly outside the project:\n" + raw)
        found.append("\n".join(lines))
    suppressed = sum(int(p.findtext("count")) for p in root.findall("suppcounts/pair"))
    return found, suppressed


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", required=True, help="the tolvar executable (a debug build)")
    ap.add_argument("--keep", help="copy valgrind's XML reports into this directory")
    args = ap.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.access(exe, os.X_OK):
        print(f"memcheck: {exe} is not an executable")
        return 2

    scratch = tempfile.mkdtemp(prefix="tolvar-memcheck-")
    x = XServer()
    failed = []
    try:
        x.start()
        for name, scenario in SCENARIOS:
            t = Context(x, exe, scratch, name)
            xml_path = os.path.join(scratch, f"{name}.xml")
            start = time.monotonic()
            try:
                app, rc, log, status = scenario(t, xml_path)
                if rc != status or app.output != log:
                    raise Failure(f"exit status {rc} (want {status}), log:\n{app.output}"
                                  f"stderr:\n{app.errors[-2000:]}")
                errors, suppressed = findings(xml_path)
            except Failure as e:
                failed.append(name)
                print(f"FAIL {name}: {e}")
                continue
            finally:
                t.cleanup()
                if args.keep and os.path.exists(xml_path):
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(xml_path, args.keep)
            took = time.monotonic() - start
            if errors:
                failed.append(name)
                print(f"FAIL {name} ({took:.0f} s): {len(errors)} memory error(s), "
                      f"{suppressed} suppressed")
                for text in errors:
                    print("  " + text.replace("\n", "\n  "))
            else:
                print(f"ok   {name} ({took:.0f} s): no memory error; {suppressed} suppressed "
                      f"outside the project", flush=True)
    except XError as e:
        print(f"memcheck: cannot run: {e}")
        return 2
    finally:
        x.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"memcheck: {len(SCENARIOS) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
