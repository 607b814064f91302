#!/usr/bin/env python3
"""The soak's judgements of a run without a display: the memory trend a leak gives and noise
does not, and the stalls among frame times.

    python3 tests/e2e/soak_checks_test.py
"""

import os
import random
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import soak_checks  # noqa: E402


class Slope(unittest.TestCase):
    def test_slopes(self):
        rng = random.Random(3)
        cases = [
            ([], 0.0, 0.0),
            ([(0, 5)], 0.0, 0.0),
            ([(3, 5), (3, 9)], 0.0, 0.0),
            ([(i, 100) for i in range(4)], 0.0, 0.0),
            ([(i, 2 * i) for i in range(5)], 2.0, 0.0),
            ([(0, 10), (1, 7), (2, 4), (3, 1)], -3.0, 0.0),
            # unevenly spaced: the steps where the window was windowed
            ([(0, 0), (1, 3), (5, 15), (9, 27)], 3.0, 0.0),
            # 300 kB every fourth step on 100 MB, with noise of a few MB either way
            ([(i, 100_000 + 300 * (i // 4) + rng.uniform(-3000, 3000)) for i in range(80)],
             75.0, 40.0),
        ]
        for points, want, within in cases:
            self.assertAlmostEqual(soak_checks.slope(points), want, delta=within or 1e-9)


class Stalls(unittest.TestCase):
    def test_gaps_longer_than(self):
        cases = [
            ([], []),
            ([0.0], []),
            ([k / 60 for k in range(60)], []),
            ([0.0, 0.016, 0.2, 0.216], [(0.016, 0.184)]),
            ([0.0, 0.1, 0.2], []),  # exactly the limit is no stall
            ([0.0, 0.15, 0.3, 0.31], [(0.0, 0.15), (0.15, 0.15)]),
        ]
        for times, want in cases:
            got = soak_checks.stalls(times, 0.1)
            self.assertEqual(len(got), len(want), (times, got))
            for (a, la), (b, lb) in zip(got, want):
                self.assertAlmostEqual(a, b)
                self.assertAlmostEqual(la, lb)


if __name__ == "__main__":
    unittest.main()
