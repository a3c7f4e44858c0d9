#!/usr/bin/env python3
"""Writes the bundled example: a synthetic bass line with switch-ups at different loudnesses.

Eight bars at 100 BPM, mono, 44.1 kHz, 24-bit WAV, plus the same notes as a Standard MIDI File.
Every note is a plucked harmonic tone (a fundamental and its overtones, each with its own decay);
the sections change playing style and level the way a bass player's switch-ups do: fingered
eighths, a loud slap fill, quiet muted notes, a fingered groove with uneven velocities, a
picked fill and a long low note. Python's standard library only.

usage: make_example.py [--hour] [FOLDER]   (default: examples/ next to this script's folder)

--hour also writes bass_line_hour.wav: the line at 48 kHz stereo, 16-bit, repeated for one hour,
for measuring how fast stavel-render levels an hour of audio.
"""

import array
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
BPM = 100.0
BEAT = 60.0 / BPM

# (bar, beat in bar, length in beats, MIDI key, level in dB below full scale, style)
# Styles: "finger" warm and round, "slap" bright with a fast top, "muted" short and dull,
# "pick" bright with a steady top, "sustain" long and round.
def score():
    notes = []
    # Bars 1-2: fingered eighths around E, moderate level.
    line = [28, 28, 31, 33, 28, 28, 35, 33, 28, 28, 31, 33, 36, 35, 33, 31]
    for i, key in enumerate(line):
        notes.append((i // 8, (i % 8) * 0.5, 0.5, key, -19.0, "finger"))
    # Bar 3: the slap switch-up, much louder.
    slap = [28, 40, 28, 40, 31, 43, 33, 45]
    for i, key in enumerate(slap):
        notes.append((2, i * 0.5, 0.5, key, -7.0, "slap"))
    # Bar 4: quiet muted quarter notes.
    for i, key in enumerate([28, 31, 33, 35]):
        notes.append((3, i * 1.0, 0.75, key, -25.0, "muted"))
    # Bars 5-6: fingered groove with uneven velocities.
    rng = random.Random(7)
    groove = [28, 28, 31, 28, 33, 28, 35, 36, 28, 28, 31, 28, 33, 31, 28, 26]
    for i, key in enumerate(groove):
        notes.append((4 + i // 8, (i % 8) * 0.5, 0.5, key, -15.0 + rng.uniform(-6.0, 6.0), "finger"))
    # Bar 7: picked sixteenth fill, loud.
    for i, key in enumerate([40, 38, 36, 35, 33, 31, 30, 28, 40, 38, 36, 35, 33, 31, 30, 28]):
        notes.append((6, i * 0.25, 0.25, key, -10.0, "pick"))
    # Bar 8: a long low A.
    notes.append((7, 0.0, 3.5, 33, -21.0, "sustain"))
    return notes


STYLES = {
    # harmonic count, tilt (amplitude of harmonic k ~ k^-tilt), base decay /s, decay per harmonic /s
    "finger": (8, 1.3, 1.5, 0.9),
    "slap": (12, 0.6, 2.5, 3.0),
    "muted": (5, 1.8, 9.0, 2.0),
    "pick": (10, 0.8, 2.0, 1.4),
    "sustain": (8, 1.2, 0.6, 0.5),
}


def key_to_hz(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def render_note(out, start, length, key, level_db, style, rate=RATE):
    count, tilt, decay0, decay_k = STYLES[style]
    f0 = key_to_hz(key)
    peak = 10.0 ** (level_db / 20.0)
    n = int(length * rate * 0.92)  # a short gap before the next note
    attack = int(0.003 * rate)
    release = int(0.012 * rate)
    partials = []
    norm = sum(k ** -tilt for k in range(1, count + 1))
    for k in range(1, count + 1):
        f = f0 * k * (1.0 + 0.0004 * k * k)  # a string's slight inharmonicity
        if f >= rate * 0.45:
            break
        partials.append((2.0 * math.pi * f / rate, peak * k ** -tilt / norm * 2.2,
                         math.exp(-(decay0 + decay_k * k) / rate)))
    for p, (step, amp, fall) in enumerate(partials):
        phase = p * 0.7
        env = amp
        base = start
        for i in range(n):
            edge = min(1.0, i / attack) if i < attack else (min(1.0, (n - i) / release) if i > n - release else 1.0)
            out[base + i] += env * edge * math.sin(phase)
            phase += step
            env *= fall


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(RATE)
        frames = bytearray()
        for x in samples:
            v = max(-8388607, min(8388607, int(round(x * 8388607.0))))
            frames += struct.pack("<i", v)[:3]
        w.writeframes(bytes(frames))


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, notes):
    tpq = 480
    events = []  # (tick, order, bytes)
    for bar, beat, length, key, level_db, style in notes:
        on = round((bar * 4 + beat) * tpq)
        off = on + round(length * 0.92 * tpq)
        velocity = max(1, min(127, round(127 * 10.0 ** (level_db / 40.0))))
        events.append((on, 1, bytes([0x90, key, velocity])))
        events.append((off, 0, bytes([0x80, key, 0])))
    events.sort()
    track = bytearray()
    track += vlq(0) + bytes([0xFF, 0x51, 3]) + round(60e6 / BPM).to_bytes(3, "big")
    last = 0
    for tick, _, data in events:
        track += vlq(tick - last) + data
        last = tick
    track += vlq(0) + bytes([0xFF, 0x2F, 0])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + bytes(track))


def render_line(notes, rate, seconds):
    samples = [0.0] * int(seconds * rate)
    for bar, beat, length, key, level_db, style in notes:
        render_note(samples, int((bar * 4 + beat) * BEAT * rate), length * BEAT, key, level_db, style, rate)
    return samples


def write_hour(path, notes):
    """One hour of stereo 48 kHz 16-bit audio: the eight bars over and over, the right channel a
    slightly quieter copy."""
    rate = 48000
    loop = render_line(notes, rate, 8 * 4 * BEAT)
    frames = array.array("h")
    for x in loop:
        left = max(-32767, min(32767, int(round(x * 32767.0))))
        frames.append(left)
        frames.append(int(left * 0.85))
    loop_bytes = frames.tobytes()
    total_bytes = 3600 * rate * 4
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        written = 0
        while written < total_bytes:
            chunk = loop_bytes[: total_bytes - written]
            w.writeframes(chunk)
            written += len(chunk)


def main():
    args = sys.argv[1:]
    hour = "--hour" in args
    args = [a for a in args if a != "--hour"]
    here = os.path.dirname(os.path.abspath(__file__))
    folder = args[0] if args else os.path.join(here, "..", "examples")
    os.makedirs(folder, exist_ok=True)
    notes = score()
    samples = render_line(notes, RATE, 8 * 4 * BEAT + 0.5)
    wav = os.path.join(folder, "bass_line.wav")
    mid = os.path.join(folder, "bass_line.mid")
    write_wav(wav, samples)
    write_midi(mid, notes)
    print(wav)
    if hour:
        long_wav = os.path.join(folder, "bass_line_hour.wav")
        write_hour(long_wav, notes)
        print(long_wav)


if __name__ == "__main__":
    main()
