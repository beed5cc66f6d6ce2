#!/usr/bin/env python3
"""Writes the two sounds the program ships with: the alarm played while no
sound file is chosen, and the bell of the transfer dialogs. 16-bit mono PCM,
22050 Hz, so every player that reads wave files plays them."""
import math
import os
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.6, fade=0.01, decay=0.0):
    n = int(RATE * seconds)
    f = int(RATE * fade)
    out = []
    for i in range(n):
        env = 1.0
        if i < f:
            env = i / f
        elif i > n - f:
            env = (n - i) / f
        if decay:
            env *= math.exp(-decay * i / RATE)
        # A little third harmonic makes the tone carry on small speakers.
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(6 * math.pi * freq * i / RATE)
        out.append(volume * env * s / 1.25)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


# Two alternating tones and a pause: played in a loop it is an unmistakable alarm.
write("alarm.wav", tone(988, 0.22) + tone(740, 0.22) + tone(988, 0.22) + tone(740, 0.22) + silence(0.3))
# A short ding that fades out.
write("bell.wav", tone(1318, 0.18, volume=0.5, fade=0.004, decay=18.0))
