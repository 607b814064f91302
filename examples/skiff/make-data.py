#!/usr/bin/env python3
"""Writes skiff's data: data/boat.png (the sprite), data/icon.png, data/bell.wav (the effect) and
data/tide.ogg (the music, through oggenc from Debian's vorbis-tools). Run it after changing the
art or the sounds, and commit what it wrote."""

import math
import os
import struct
import subprocess
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

# The boat, 16 x 16: '.' clear, the rest opaque colours (the end-to-end test reads them back).
BOAT = [
    "................",
    ".......W........",
    ".......WW.......",
    ".......WWW......",
    ".......WWWW.....",
    ".......WWWWW....",
    ".......WWWWWW...",
    ".......M........",
    ".......M........",
    "..HHHHHHHHHHHH..",
    "...HHHHHHHHHH...",
    "....HHHHHHHH....",
    "................",
    "................",
    "................",
    "................",
]
COLOURS = {"W": (250, 250, 240, 255), "M": (90, 60, 30, 255), "H": (200, 60, 40, 255),
           ".": (0, 0, 0, 0)}


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + b"".join(bytes(COLOURS[c]) for c in row) for row in rows)
    head = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def tone(path, rate, seconds, voice):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(int(rate * seconds)):
            v = max(-1.0, min(1.0, voice(i / rate)))
            frames += struct.pack("<h", int(v * 32000))
        w.writeframes(bytes(frames))


def bell(t):
    return 0.8 * math.exp(-6 * t) * (math.sin(2 * math.pi * 880 * t)
                                     + 0.3 * math.sin(2 * math.pi * 1760 * t))


NOTES = [220.0, 261.6, 329.6, 261.6]  # a slow arpeggio, one note a second


def tide(t):
    f = NOTES[int(t) % len(NOTES)]
    swell = 0.5 - 0.5 * math.cos(2 * math.pi * (t % 1.0))
    return 0.4 * swell * math.sin(2 * math.pi * f * t)


def main():
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "boat.png"), "wb") as f:
        f.write(png(BOAT))
    with open(os.path.join(DATA, "icon.png"), "wb") as f:
        f.write(png(BOAT))
    tone(os.path.join(DATA, "bell.wav"), 22050, 0.6, bell)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "tide.wav")
        tone(wav, 22050, 4.0, tide)
        subprocess.run(["oggenc", "-Q", "-q", "0", "-o", os.path.join(DATA, "tide.ogg"), wav],
                       check=True)


if __name__ == "__main__":
    main()
