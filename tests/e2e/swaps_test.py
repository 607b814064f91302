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



class SwitchFrames(unittest.TestCase):
    def test_periods_from_press_to_new_size(self):
        def frames(period, n, size, start=0.0):
            return [(start + k * period, *size) for k in range(n)]
        small, big = (640, 480), (1920, 1080)
        cases = [
            # frames, press, period, periods
            (frames(0.02, 10, small) + frames(0.02, 9, big, 0.2), 0.185, 0.02, 0.75),
            (frames(0.02, 10, small) + frames(0.02, 5, small, 0.2) + frames(0.02, 9, big, 0.3),
             0.185, 0.02, 5.75),
            # a freeze: no frames for 0.25 s, then the new size at once
            (frames(0.02, 10, small) + frames(0.02, 9, big, 0.43), 0.185, 0.02, 12.25),
            # the server's damage of the resize, then the program frozen in its switch: the
            # new mode shows with the frames that go on after the freeze
            (frames(0.02, 10, small) + [(0.19, *big), (0.191, *big)]
             + frames(0.02, 8, big, 0.41), 0.185, 0.02, 11.25),
            # the size shown at the press is the one compared with, not the first frame's
            (frames(0.01, 5, big) + frames(0.01, 5, small, 0.05) + frames(0.01, 9, big, 0.1),
             0.095, 0.01, 0.5),
            # each frame in three reports a millisecond apart: the period given counts
            ([(k / 60 + d, *small) for k in range(10) for d in (0, 0.001, 0.002)]
             + [(0.17 + k / 60 + d, *big) for k in range(10) for d in (0, 0.001, 0.002)],
             1 / 6, 1 / 60, 0.2),
        ]
        for shown, press, period, want in cases:
            self.assertAlmostEqual(swaps.switch_frames(shown, press, period), want, places=6)

    def test_nothing_to_measure(self):
        small, big = (640, 480), (1920, 1080)
        self.assertIsNone(swaps.switch_frames([(0.5, *small)], 0.45, 0.1))
        self.assertIsNone(swaps.switch_frames([(k / 10, *small) for k in range(9)], 0.45, 0.1))
        self.assertIsNotNone(swaps.switch_frames(
            [(k / 10, *small) for k in range(5)] + [(0.6 + k / 10, *big) for k in range(8)], 0.45,
            0.1))
        # the resize's damage alone, and no frame after it
        self.assertIsNone(swaps.switch_frames(
            [(k / 10, *small) for k in range(5)] + [(0.5, *big), (0.9, *big)], 0.45, 0.1))

if __name__ == "__main__":
    unittest.main()
