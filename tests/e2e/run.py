#!/usr/bin/env python3
"""End-to-end suite: runs the real program on a private two-monitor X server.

    tests/e2e/run.py --exe build/tolvar                    every case
    tests/e2e/run.py --exe build/tolvar --group keys       one group
    tests/e2e/run.py --exe build/tolvar -k stuck           cases whose name contains "stuck"
    tests/e2e/run.py --exe build/tolvar --wm mutter        under another window manager
    tests/e2e/run.py --exe build/tolvar --wm sway          in a Wayland session (XWayland)
    tests/e2e/run.py --list                                the groups and cases
    tests/e2e/run.py --exe build/examples/drift/drift --group example
                                                           the example game's cases
    tests/e2e/run.py --exe build/examples/skiff/skiff --group skiff
                                                           the second example's, in a copy
                                                           of the folder it was built in
    tests/e2e/run.py --exe build/tolvar --readme-shots docs
    tests/e2e/run.py --exe tolvar.exe --wine --driver opengl --group fullscreen
                                                           the Windows build under Wine

One X server serves every case of a run. A failed case leaves its screenshots and
the program's config, stdout and stderr in <results>/<group>/<case>/.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402  (registers the cases)
import harness  # noqa: E402
from harness import OTHER_PROGRAM_GROUPS, REPO, Context, Failure  # noqa: E402
from compositors import COMPOSITORS, session  # noqa: E402
from xserver import DEFAULT_WM, WINDOW_MANAGERS, XError  # noqa: E402


class Interrupted(BaseException):
    pass


def _interrupt(signum, _frame):
    raise Interrupted(f"signal {signum}")


def select(groups, pattern, listing=False, skip=()):
    chosen = []
    for group, name, fn in cases.CASES:
        if groups and group not in groups:
            continue
        if name in skip:
            continue
        if not groups and not listing and group in OTHER_PROGRAM_GROUPS:
            continue
        if pattern and not any(p in name for p in pattern):
            continue
        chosen.append((group, name, fn))
    return chosen


def _crash_summary(report):
    """What Wine's debugger said of a crash: the exception, the backtrace and the process."""
    keep = []
    section = None
    for line in report.splitlines():
        if line.startswith(("Unhandled exception", "wine: Unhandled")):
            keep.append(line)
        elif line.startswith(("Backtrace:", "Threads:", "Register dump:", "Stack dump:",
                              "Modules:", "System information:")):
            section = line
            if section in ("Backtrace:", "Threads:"):
                keep.append(line)
        elif section == "Backtrace:" or (section == "Threads:" and "(D)" in line):
            keep.append(line)
    return "a Windows process crashed (Wine's debugger):\n" + "\n".join(keep[:40])


def attempt(x, exe, group, name, fn, dest, scratch, allegro, wine, run):
    """Runs one case once: (error or None, evidence saved, skipped rows, whether the case ran
    nothing, seconds)."""
    # The second run's evidence goes beside the first's, which it would otherwise replace.
    dest = dest if run == 1 else f"{dest}.run{run}"
    shutil.rmtree(dest, ignore_errors=True)
    t = Context(x, exe, scratch, f"{group}.{name}" + (f".{run}" if run > 1 else ""), allegro,
                wine)
    # The case's name without the attempt, for the rows Wine cannot show.
    t.name = f"{group}.{name}"
    start = time.monotonic()
    error = None
    saved = []
    crashes = len(wine.crash_reports()) if wine else 0
    try:
        try:
            if x.xorg.poll() is not None or x.wm.poll() is not None:
                raise XError(f"the X server or {x.wm_name} has died:\n{x.wm_log_tail()}")
            fn(t)
        except (Failure, XError) as e:
            error = str(e)
        except Exception:
            error = traceback.format_exc()
        if t.row_failures:
            error = "\n".join(t.row_failures + ([error] if error else []))
        # A crash fails the case whatever the program's exit status said.
        crashed = wine.crash_reports()[crashes:] if wine else ""
        if crashed:
            error = "\n".join(([error] if error else []) +
                              [_crash_summary(crashed)])
        if error:
            saved = t.save_artifacts(dest)
    finally:
        t.cleanup()
    return (error, saved and f"{dest}/: {', '.join(saved)}", t.skipped,
            not error and t.ran_nothing(), time.monotonic() - start)


def run_cases(x, exe, chosen, results, scratch, allegro, wine=None):
    """Runs the cases; one that fails runs again alone, once. Returns (failed, retried,
    skipped cases, skipped rows), each a list of "group/name" texts."""
    failed, retried, skipped, skipped_rows = [], [], [], []
    for group, name, fn in chosen:
        dest = os.path.join(results, group, name)
        why = wine and wine.cannot_show(name)
        if why:
            print(f"skip {group}/{name}: {why}", flush=True)
            skipped.append(f"{group}/{name}: {why}")
            continue
        error, saved, rows, nothing, took = attempt(x, exe, group, name, fn, dest, scratch,
                                                    allegro, wine, 1)
        first = None
        if error:
            # A key press can fall between two slow frames of a loaded machine: the case runs
            # once more on its own, and its name is reported at the end either way.
            first = error
            print(f"FAIL {group}/{name} ({took:.1f} s) on its first run; running it again alone"
                  "\n    " +
                  error.replace("\n", "\n    ") + f"\n    evidence in {saved}", flush=True)
            if wine:
                # Alone means with a Wine session of its own too: the prefix's server and
                # desktop keep what they read of the monitors, and the first run may have
                # left them stale.
                wine.restart()
            error, saved, rows, nothing, took = attempt(x, exe, group, name, fn, dest, scratch,
                                                        allegro, wine, 2)
        if error:
            failed.append(f"{group}/{name}")
            print(f"FAIL {group}/{name} ({took:.1f} s)\n    " + error.replace("\n", "\n    "))
            print(f"    evidence in {saved}", flush=True)
        elif nothing:
            skipped.append(f"{group}/{name}: every row left out")
            print(f"skip {group}/{name}: every row left out", flush=True)
        else:
            if first:
                retried.append(f"{group}/{name}: {first.splitlines()[0]}")
            print(f"ok   {group}/{name} ({took:.1f} s)" + (" on its second run" if first else ""),
                  flush=True)
        for row in rows:
            print(f"    skip {row}", flush=True)
            skipped_rows.append(f"{group}/{name} {row}")
    return failed, retried, skipped, skipped_rows


def exit_status(chosen, failed, skipped):
    """The run's status: 1 when a case failed, and when none ran (every case skipped): such a
    run checked nothing, and must not pass. Rows left out of a case that ran are reported, not
    failed."""
    return 1 if failed or len(skipped) >= len(chosen) else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", help="the tolvar executable to test")
    ap.add_argument("--results",
                    help="where a failed case leaves its evidence (default: "
                         "build/e2e-results/<wm>)")
    ap.add_argument("--group", action="append", default=[], help="run only this group (repeatable)")
    ap.add_argument("-k", dest="pattern", action="append", default=[],
                    help="run only cases whose name contains this text (repeatable: any of them)")
    ap.add_argument("--skip", action="append", default=[], metavar="CASE",
                    help="leave out the case of this name (repeatable)")
    ap.add_argument("--allegro", default="5.2.11", metavar="VERSION",
                    help="the Allegro version the program uses (default: 5.2.11)")
    ap.add_argument("--wm", choices=sorted(WINDOW_MANAGERS) + sorted(COMPOSITORS),
                    default=DEFAULT_WM,
                    help="the window manager (on Xorg) or Wayland compositor (through XWayland) "
                         f"to run the cases under (default: {DEFAULT_WM})")
    ap.add_argument("--list", action="store_true", help="list the groups and cases, run nothing")
    ap.add_argument("--readme-shots", metavar="DIR", help="take the README screenshots into DIR")
    ap.add_argument("--wine", action="store_true",
                    help="--exe is the Windows build: run it through wine64")
    ap.add_argument("--driver", choices=("d3d", "opengl"), default="d3d",
                    help="with --wine, the graphics driver (default: d3d, Allegro's default)")
    ap.add_argument("--wine-prefix", metavar="DIR",
                    help="with --wine, the Wine prefix to make once and reuse (default: one "
                         "for this run only)")
    args = ap.parse_args()
    wine = None
    if args.wine:
        import wine  # registers the cases only Windows has

    known = sorted({g for g, _, _ in cases.CASES})
    for g in args.group:
        if g not in known:
            ap.error(f"unknown group {g!r}; groups: {', '.join(known)}")
    chosen = select(args.group, args.pattern, listing=args.list, skip=args.skip)
    if args.list:
        for group, name, _ in chosen:
            print(f"{group}/{name}")
        return 0
    if not args.exe:
        ap.error("--exe is required")
    results = args.results or os.path.join(REPO, "build", "e2e-results", args.wm)
    exe = os.path.abspath(args.exe)
    if not (os.path.isfile(exe) if args.wine else os.access(exe, os.X_OK)):
        print(f"e2e: {exe} is not an executable; build it first (cmake --build build)")
        return 2
    if not chosen and not args.readme_shots:
        print("e2e: no case matches")
        return 2

    signal.signal(signal.SIGTERM, _interrupt)
    signal.signal(signal.SIGHUP, _interrupt)
    scratch = tempfile.mkdtemp(prefix="tolvar-e2e-")
    # Run a copy, so a rebuild while the suite runs cannot swap the program between cases; a
    # game's cases copy its files from the folder it was built in.
    harness.PROGRAM_FOLDER = os.path.dirname(exe)
    exe = shutil.copy2(exe, os.path.join(scratch, os.path.basename(exe)))
    x = session(args.wm)
    runner = None
    if args.wine:
        runner = wine.Wine(args.wine_prefix or os.path.join(scratch, "wine-prefix"), args.driver)
    start = time.monotonic()
    try:
        x.start()
        print(f"e2e: X server {x.display}, {x.wm_name}, monitors {x.monitors_from_xrandr()}",
              flush=True)
        if runner:
            runner.prepare(x, exe)
            print(f"e2e: {runner.describe()}", flush=True)
        if args.readme_shots:
            import readme_shots
            t = Context(x, exe, scratch, "readme-shots")
            try:
                for path in readme_shots.take(t, os.path.abspath(args.readme_shots)):
                    print(f"e2e: wrote {path}")
            finally:
                t.cleanup()
            return 0
        failed, retried, skipped, skipped_rows = run_cases(
            x, exe, chosen, os.path.abspath(results), scratch, args.allegro, runner)
    except XError as e:
        print(f"e2e: cannot run: {e}")
        return 2
    except (KeyboardInterrupt, Interrupted) as e:
        print(f"e2e: interrupted ({e or 'ctrl-C'}); stopping the X server")
        return 130
    finally:
        if runner:
            runner.stop()
        x.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    took = time.monotonic() - start
    passed = len(chosen) - len(failed) - len(skipped)
    print(f"e2e: {passed} of {len(chosen)} cases passed ({len(retried)} on their second run), "
          f"{len(skipped)} skipped, {len(failed)} failed; {len(skipped_rows)} rows skipped; "
          f"{took:.1f} s")
    for f in skipped:
        print(f"e2e: SKIPPED {f}")
    for f in retried:
        print(f"e2e: PASSED ON ITS SECOND RUN {f}")
    for f in failed:
        print(f"e2e: FAILED {f}")
    if not failed and exit_status(chosen, failed, skipped):
        print("e2e: FAILED: no case ran, every one was skipped")
    # The test command names every case that needed its second run, whatever the result.
    if retried and os.environ.get("TOLVAR_RETRIED_FILE"):
        where = f"{x.wm_name}" + (f", Wine {args.driver}" if args.wine else "")
        with open(os.environ["TOLVAR_RETRIED_FILE"], "a", encoding="utf-8") as f:
            for r in retried:
                f.write(f"{os.path.basename(exe)} ({where}) {r}\n")
    return exit_status(chosen, failed, skipped)


if __name__ == "__main__":
    sys.exit(main())
