#!/usr/bin/env python3
"""The music comparison's decisions, without a display or a sound server: the silent config, the
sink's loudest sample, which runs count, and the ratios of the rounds.

    python3 bench/sound_test.py
"""

import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import sound  # noqa: E402


class WithoutMusic(unittest.TestCase):
    def test_only_the_games_music_key_goes(self):
        rows = [
            ("[Skiff]\nmusic = tide.ogg\n", "[Skiff]\n"),
            ("title = x\n[Skiff]\n# music = old.ogg\nmusic=tide.ogg\nspeed = 3\n",
             "title = x\n[Skiff]\n# music = old.ogg\nspeed = 3\n"),
            # Another section's music key, and a key that only starts with the name, stay.
            ("[Other]\nmusic = a.ogg\n[Skiff]\nmusicVolume = 2\n  music =  tide.ogg  \n",
             "[Other]\nmusic = a.ogg\n[Skiff]\nmusicVolume = 2\n"),
        ]
        for ini, want in rows:
            with self.subTest(ini=ini):
                self.assertEqual(sound.without_music(ini), want)

    def test_a_config_without_music_is_an_error(self):
        for ini in ("[Skiff]\n", "[Other]\nmusic = a.ogg\n", "[Skiff]\n# music = a.ogg\n"):
            with self.subTest(ini=ini), self.assertRaises(SystemExit):
                sound.without_music(ini)


def s16(*values):
    return struct.pack(f"<{len(values)}h", *values)


class Peak(unittest.TestCase):
    def test_loudest_sample(self):
        rows = [
            (b"", 0.0),
            (s16(0, 0, 0), 0.0),
            (s16(100, -3000, 2000), 3000 / 32768),
            (s16(-32768, 5), 1.0),
            (s16(16384) + b"\x01", 0.5),  # a byte of a sample cut off by the recorder's end
        ]
        for raw, want in rows:
            with self.subTest(raw=raw):
                self.assertAlmostEqual(sound.peak_s16(raw), want)


class Heard(unittest.TestCase):
    def test_which_runs_count(self):
        rows = [
            (0.2, True, False),
            (sound.HEARD, True, True),  # at the threshold is not heard
            (0.0, True, True),
            (0.0, False, False),
            (sound.SILENT, False, False),
            (0.05, False, True),
        ]
        for peak, music, fails in rows:
            with self.subTest(peak=peak, music=music):
                self.assertEqual(sound.heard_problem("x", peak, music) is not None, fails)


class Ratios(unittest.TestCase):
    def test_each_round_against_its_own(self):
        results = {"music": [{"cpu": 0.3}, {"cpu": 0.2}, {"cpu": 0.45}],
                   "silent": [{"cpu": 0.2}, {"cpu": 0.2}, {"cpu": 0.3}]}
        r = sound.ratios(results, "music", "silent")
        for got, want in zip(r["each"], [1.5, 1.0, 1.5]):
            self.assertAlmostEqual(got, want)
        self.assertAlmostEqual(r["median"], 1.5)
        self.assertAlmostEqual(r["min"], 1.0)
        self.assertAlmostEqual(r["max"], 1.5)

    def test_no_round_or_no_cpu_is_an_error(self):
        for silent in ([], [{"cpu": 0.0}]):
            with self.subTest(silent=silent), self.assertRaises(SystemExit):
                sound.ratios({"music": [{"cpu": 0.3}], "silent": silent}, "music", "silent")


if __name__ == "__main__":
    unittest.main()
