#!/usr/bin/env python3
"""The suite's own report, without a display: a case that fails once runs again alone and is
named; one that fails twice fails the run; a row left out is reported as skipped, never as
passed; a case with every row left out is skipped; a run whose every case is skipped fails.

    python3 tests/e2e/run_test.py
"""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import run  # noqa: E402
from harness import Failure  # noqa: E402


class _Alive:
    @staticmethod
    def poll():
        return None


class FakeX:
    """What run_cases asks of the X server: that it and the window manager live."""
    xorg = _Alive()
    wm = _Alive()
    wm_name = "fake"


class FakeWine:
    def __init__(self):
        self.restarts = 0
        self.reports = ""

    def restart(self):
        self.restarts += 1

    def crash_reports(self):
        return self.reports

    @staticmethod
    def cannot_show(case, label=None):
        if label is None:
            return "no such thing on Windows" if case == "unix_only" else None
        return "not on Windows" if label == "unix row" else None


def flaky(fails):
    """A case that fails its first `fails` runs."""
    runs = []

    def fn(_t):
        runs.append(1)
        if len(runs) <= fails:
            raise Failure(f"run {len(runs)} failed")
    fn.runs = runs
    return fn


# As Wine 8's debugger reports a crash (shortened: the registers, stack and modules left out).
WINEDBG_REPORT = """Unhandled exception: page fault on read access to 0x00000010 in 64-bit code (0x0000014000abcd).
Register dump:
 rip:000000014000abcd rsp:000000000021fd20
Stack dump:
0x0000000021fd20:  000000007b60fcfc 0000000000000000
Backtrace:
=>0 0x0000014000abcd in tolvar (+0xabcd) (0x0000000021fd40)
  1 0x000001400013ae in tolvar (+0x13ae) (0x00000000c812e0)
Modules:
PE	000000007b000000-000000007b5e5000	Deferred        kernelbase
Threads:
process  tid      prio    name (all IDs are in hex)
00000038 services.exe
	0000003c    0
00000104 (D) Z:\\tmp\\tolvar.exe
	00000108    0
System information:
    Wine build: wine-8.0
"""


def crashing(wine, after_fails=0):
    """A case that passes, while a process of the prefix crashes during its first runs."""
    runs = []

    def fn(_t):
        runs.append(1)
        if len(runs) <= after_fails:
            wine.reports += WINEDBG_REPORT
    fn.runs = runs
    return fn


def rows(labels):
    def fn(t):
        for label in labels:
            if t.left_out(label):
                continue
            with t.row(label):
                pass
    return fn


def every_row_unexpressible(t):
    if t.cannot_express("monitor 1"):
        return


class RunCases(unittest.TestCase):
    def run_cases(self, chosen, wine=None, x=None):
        with tempfile.TemporaryDirectory() as scratch, redirect_stdout(io.StringIO()) as out:
            result = run.run_cases(x or FakeX(), "exe", chosen, os.path.join(scratch, "r"),
                                   scratch, "5.2.11", wine)
        return result, out.getvalue()

    def test_a_case_is_run_again_once_alone(self):
        table = [
            # fails, failed, retried, runs
            (0, [], [], 1),
            (1, [], ["g/c: run 1 failed"], 2),
            (2, ["g/c"], [], 2),
            (5, ["g/c"], [], 2),
        ]
        for fails, failed, retried, runs in table:
            with self.subTest(fails=fails):
                fn = flaky(fails)
                (got_failed, got_retried, skipped, _), out = self.run_cases([("g", "c", fn)])
                self.assertEqual((got_failed, got_retried, skipped), (failed, retried, []), out)
                self.assertEqual(len(fn.runs), runs)
                if retried:
                    self.assertIn("ok   g/c", out)
                    self.assertIn("on its second run", out)

    def test_under_wine_a_retry_gets_a_wine_session_of_its_own(self):
        for fails, restarts in ((0, 0), (1, 1), (2, 1)):
            with self.subTest(fails=fails):
                wine = FakeWine()
                self.run_cases([("g", "c", flaky(fails))], wine)
                self.assertEqual(wine.restarts, restarts)

    def test_a_crash_under_wine_fails_the_case_whatever_it_checked(self):
        # crashes during the first runs, failed, passed on the second run
        for crashes, failed, retried in ((0, [], 0), (1, [], 1), (2, ["g/c"], 0)):
            with self.subTest(crashes=crashes):
                wine = FakeWine()
                (got_failed, got_retried, _, _), out = self.run_cases(
                    [("g", "c", crashing(wine, crashes))], wine)
                self.assertEqual(got_failed, failed, out)
                self.assertEqual(len(got_retried), retried, out)
                if crashes:
                    # The report names the exception, the backtrace and the process.
                    self.assertIn("a Windows process crashed", out)
                    self.assertIn("page fault on read access", out)
                    self.assertIn("=>0 0x0000014000abcd in tolvar", out)
                    self.assertIn("(D) Z:", out)
                    self.assertNotIn("Register dump", out)

    def test_a_failed_case_leaves_no_other_case_unrun(self):
        later = flaky(0)
        (failed, _, _, _), _ = self.run_cases([("g", "a", flaky(9)), ("g", "b", later)])
        self.assertEqual(failed, ["g/a"])
        self.assertEqual(len(later.runs), 1)

    def test_rows_left_out_are_skipped_not_passed(self):
        wine = FakeWine()
        chosen = [("g", "some", rows(["unix row", "any row"])),
                  ("g", "none", rows(["unix row"])),
                  ("g", "unix_only", flaky(0))]
        (failed, retried, skipped, skipped_rows), out = self.run_cases(chosen, wine)
        self.assertEqual((failed, retried), ([], []))
        self.assertEqual(skipped, ["g/none: every row left out",
                                   "g/unix_only: no such thing on Windows"])
        self.assertEqual(skipped_rows,
                         ["g/some [unix row] left out under Wine: not on Windows",
                          "g/none [unix row] left out under Wine: not on Windows"])
        self.assertIn("ok   g/some", out)
        self.assertNotIn("ok   g/none", out)

    def test_a_case_the_session_cannot_lay_out_is_skipped(self):
        x = FakeX()
        x.cannot_express = lambda *a, **k: "one output only"
        (failed, _, skipped, skipped_rows), _ = self.run_cases(
            [("g", "c", every_row_unexpressible)], x=x)
        self.assertEqual((failed, skipped), ([], ["g/c: every row left out"]))
        self.assertEqual(skipped_rows, ["g/c [monitor 1] left out under fake: one output only"])


class ExitStatus(unittest.TestCase):
    def test_a_run_with_nothing_run_fails(self):
        a, b = ("g", "a", None), ("g", "b", None)
        table = [
            # chosen, failed, skipped, status
            ([a, b], [], [], 0),
            ([a, b], ["g/a"], [], 1),
            ([a, b], [], ["g/a: every row left out"], 0),
            ([a, b], [], ["g/a: every row left out", "g/b: no such thing on Windows"], 1),
            ([a], [], ["g/a: every row left out"], 1),
            ([a, b], ["g/b"], ["g/a: every row left out"], 1),
        ]
        for chosen, failed, skipped, status in table:
            with self.subTest(failed=failed, skipped=skipped):
                self.assertEqual(run.exit_status(chosen, failed, skipped), status)

    def test_a_group_whose_cases_all_skip_fails_as_a_whole(self):
        # The report of run_cases, fed to the status as main does: rows left out of a case
        # that ran leave it passed; a case with every row left out counts as skipped.
        wine = FakeWine()
        for chosen, status in (
                ([("g", "none", rows(["unix row"])), ("g", "unix_only", flaky(0))], 1),
                ([("g", "some", rows(["unix row", "any row"])), ("g", "none", rows(["unix row"]))],
                 0)):
            with self.subTest(cases=[name for _, name, _ in chosen]):
                with tempfile.TemporaryDirectory() as scratch, redirect_stdout(io.StringIO()):
                    failed, _, skipped, _ = run.run_cases(
                        FakeX(), "exe", chosen, os.path.join(scratch, "r"), scratch, "5.2.11",
                        wine)
                self.assertEqual(run.exit_status(chosen, failed, skipped), status)


if __name__ == "__main__":
    unittest.main()
