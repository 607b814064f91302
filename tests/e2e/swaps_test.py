#!/usr/bin/env python3
"""The rates the pacing cases read from frame times, without a display: the same rate however
a busy machine's ticks and the server's milliseconds spread single frames.

    python3 tests/e2e/swaps_test.py
"""

import os
import random
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import swaps  # noqa: E402


def _ms(times):
    """As the server reports them: whole milliseconds, two frames in one millisecond one."""
    return sorted({int(t * 1000) / 1000 for t in times})


def _paced(rate, seconds, late=lambda k: 0.0):
    return [k / rate + late(k) for k in range(int(rate * seconds))]


class Rates(unittest.TestCase):
    def test_typical_and_overall_rate(self):
        rng = random.Random(7)
        tick = 0.004
        cases = [
            # what, frame times, typical, overall (None: not checked), tolerance
            ("exact 60", _ms(_paced(60, 4)), 60.0, 60.0, 0.4),
            ("exact 30", _ms(_paced(30, 4)), 30.0, 30.0, 0.2),
            ("59.79 Hz", _ms(_paced(59.79, 4)), 59.79, 59.79, 0.4),
            # Each frame shown on the first 4 ms tick after its moment: intervals of 16 and
            # 20 ms, which single intervals read as 62.5 a second.
            ("60 on a 4 ms grid", _ms([(int(t / tick) + 1) * tick for t in _paced(60, 4)]),
             60.0, 60.0, 0.4),
            ("60, each up to 5 ms late", _ms(_paced(60, 4, lambda k: rng.uniform(0, 5e-3))),
             60.0, 60.0, 1.0),
            # A frame lost every second: overall shows it, typical does not.
            ("60, every 60th lost", _ms([t for k, t in enumerate(_paced(60, 4)) if k % 60 != 59]),
             60.0, 59.0, 0.5),
            ("unpaced 500", _ms(_paced(500, 4)), 500.0, 500.0, 10.0),
        ]
        for what, times, typical, overall, tol in cases:
            with self.subTest(what):
                got_typical, got_overall = swaps.rates(times)
                self.assertAlmostEqual(got_typical, typical, delta=tol)
                self.assertAlmostEqual(got_overall, overall, delta=tol)

    def test_a_rate_off_by_a_tenth_shows(self):
        # The margins the cases use (60 ± 2, 30 ± 1) still see a pacing at the wrong rate.
        for asked, shown in ((60, 66), (60, 54), (30, 33), (30, 27)):
            with self.subTest(asked=asked, shown=shown):
                typical, _ = swaps.rates(_ms(_paced(shown, 4)))
                self.assertGreater(abs(typical - asked), asked / 30)

    def test_too_few_frames_read_nothing(self):
        self.assertEqual(swaps.rates([]), (0.0, 0.0))
        self.assertEqual(swaps.rates([0.0, 0.1, 0.2]), (0.0, 0.0))


if __name__ == "__main__":
    unittest.main()
