#!/usr/bin/env python3
"""A bass line exported from a headless Ardour 7 session through Stavel.vst3: levelled, lined up.

A stereo track in ardour7-lua (Ardour 7.3, dummy backend, 48 kHz) plays a bass line whose notes
alternate between loud and quiet (18 dB apart), through Stavel with parts from the notes, a
-20 LUFS target and an 18 dB range; Ardour's own export renders the master bus to a 32-bit float
WAV. The export must come out levelled: the level spread of the notes at most a third of the
input's (about 3 dB is left, from the loudness weighting of their different pitches), every note
still sounding. And lined up: Stavel reports its 8264-sample lookahead as latency and Ardour
compensates it, so the first note starts in the export where it starts on the track, within
2 ms (an uncompensated or misreported latency moves it by up to 172 ms). Both channels carry
the same signal, so they must come out the same.

usage: render_test.py BUNDLE
"""

import math
import sys

import ardour_export
import ardour_host
import saved_settings

RATE = ardour_export.RATE
LEAD_IN = RATE  # one second of silence before the first note
NOTE_STEP = int(0.6 * RATE)
NOTE_LENGTH = int(0.45 * RATE)
# (fundamental in Hz, peak level in dBFS): E1, D2, E2, C2 alternately loud and quiet.
NOTES = [(41.2, -12.0), (73.42, -30.0), (82.41, -12.0), (65.41, -30.0)] * 2
FRAMES = LEAD_IN + NOTE_STEP * len(NOTES) + RATE
# Range 18 dB, so the quiet notes can come all the way up.
SETTINGS = {1: (0, "Parts from: Notes"), 3: (-20, "Target: -20 LUFS"), 5: (18, "Range: 18 dB")}
ONSET_LEVEL = 1e-3  # -60 dBFS
ONSET_TOLERANCE = int(0.002 * RATE)
SOUNDING = -45.0  # dBFS: a note below this was silenced


def note_start(i):
    return LEAD_IN + i * NOTE_STEP


def bass_line():
    """The notes as a plucked tone: three harmonics, a 1 ms attack, a slow decay, a 10 ms release."""
    samples = [0.0] * FRAMES
    for i, (freq, level) in enumerate(NOTES):
        peak = 10.0 ** (level / 20.0)
        for k in range(NOTE_LENGTH):
            envelope = min(1.0, k / 48.0) * min(1.0, (NOTE_LENGTH - k) / 480.0) * math.exp(-k / (0.8 * RATE))
            phase = 2.0 * math.pi * freq * k / RATE
            tone = math.sin(phase) + 0.5 * math.sin(2.0 * phase) + 0.25 * math.sin(3.0 * phase)
            samples[note_start(i) + k] = peak * envelope * tone / 1.75
    return samples


def onset(samples):
    return next((i for i, s in enumerate(samples) if abs(s) > ONSET_LEVEL), None)


def note_levels(samples):
    """RMS in dBFS of each note's body, past its attack and before its release."""
    levels = []
    for i in range(len(NOTES)):
        body = samples[note_start(i) + int(0.1 * RATE):note_start(i) + int(0.4 * RATE)]
        power = sum(s * s for s in body) / len(body)
        levels.append(10.0 * math.log10(power) if power > 0.0 else -math.inf)
    return levels


def spread(levels):
    return max(levels) - min(levels)


def check_render(checks, bundle):
    bass = bass_line()
    with ardour_host.Sandbox(bundle) as sandbox:
        sandbox.scan()
        settings = saved_settings.setting_args(SETTINGS)
        report, (rate, channels) = ardour_export.export_through_stavel(sandbox, bass, settings)
    checks.expect(report.value("latency") == str(saved_settings.LATENCY_AT_48K),
                  f"Stavel's latency in Ardour: {report.value('latency')}")
    checks.expect(rate == RATE and len(channels) == 2, f"a 48 kHz stereo export: {rate} Hz, {len(channels)} channels")
    if not checks.expect(all(len(c) == FRAMES for c in channels),
                         f"{FRAMES} frames exported: {[len(c) for c in channels]}"):
        return
    input_onset, input_levels = onset(bass), note_levels(bass)
    for name, samples in zip(("left", "right"), channels):
        out_onset = onset(samples)
        checks.expect(out_onset is not None and abs(out_onset - input_onset) <= ONSET_TOLERANCE,
                      f"{name}: the first note starts at frame {input_onset} on the track, "
                      f"at {out_onset} in the export")
        levels = note_levels(samples)
        shown = ", ".join(f"{x:.1f}" for x in levels)
        checks.expect(min(levels) > SOUNDING, f"{name}: every note still sounds: {shown} dBFS")
        checks.expect(spread(levels) <= spread(input_levels) / 3.0,
                      f"{name}: the notes' spread {spread(levels):.1f} dB, at most a third of the input's "
                      f"{spread(input_levels):.1f} dB (levels {shown} dBFS)")
    difference = max(abs(a - b) for a, b in zip(*channels))
    checks.expect(difference <= 1e-6, f"the two channels come out the same: they differ by up to {difference:g}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    ardour_host.main("ardour_render", lambda checks: check_render(checks, sys.argv[1]))
