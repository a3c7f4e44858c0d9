#!/usr/bin/env python3
"""Grid parts in a headless Ardour 7 export through Stavel.vst3: the gain steps land on the beats.

A stereo track in ardour7-lua (Ardour 7.3, dummy backend, 48 kHz, the tempo map at 100 BPM) plays
a bass line through Stavel with parts from the grid, one a quarter note (a -20 LUFS target, an
18 dB range), and Ardour's own export renders the master bus to a 32-bit float WAV. The notes
follow each other without gaps, loud or quiet, 15 dB apart, each starting on a beat; some beats
hold two notes of different levels, the second from the half beat, which one part's single gain
keeps apart. Stavel reports its 8264-sample lookahead as latency; Ardour compensates it and gives
the plug-in the song position at which each block's output is heard, so the grid must follow that
position: a plug-in reading it as the position of its input sets every part one latency (172 ms)
late.

How it is measured. The export lines up with the track, so each output sample is the input sample
times the gain applied to it. The applied gain is the output-to-input power ratio over 5 ms
windows (windows whose input is below -80 dBFS tell none); a step is a run of window boundaries
across which the gain keeps moving one way, 3 dB or more in all (the notes' pitches alone move it
less), placed at the centre of that movement. Checks:
  (a) every step lies within 10 ms of a beat (a part's 5 ms gain ramp ends on its first frame), so
      none at the half beats, where notes change within a part, and there is a step at every beat
      whose first note is 15 dB from the one before;
  (b) the parts' level spread, each part's level the RMS of its first note's body, is at most that
      of the same bass line through `stavel-render --playing` (the engine run offline, its grid on
      the file's beats) + 0.2 dB. That reference must itself pass (a) and bring the spread down to
      a third of the track's, or the comparison would say nothing.
The two exported channels must come out the same.

usage: grid_test.py BUNDLE STAVEL_RENDER
"""

import math
import os
import sys

import ardour_export
import ardour_host
import float_wav
import saved_settings

RATE = ardour_export.RATE
TEMPO = 100  # BPM, away from the 120 both Ardour and the plug-in assume without a tempo
BEAT = RATE * 60 // TEMPO  # 28800 frames
LEAD_IN_BEATS = 2  # silence before the first note
LOUD, QUIET = -12.0, -27.0  # dBFS peak
A1, C2, D2, E2, G2 = 55.0, 65.41, 73.42, 82.41, 98.0
# One beat each: its notes, (fundamental in Hz, peak level), sharing the beat equally.
BEATS = [
    [(A1, LOUD)],
    [(D2, QUIET)],
    [(E2, LOUD), (E2, QUIET)],
    [(C2, QUIET)],
    [(G2, LOUD)],
    [(A1, QUIET), (D2, LOUD)],
    [(C2, QUIET)],
    [(E2, LOUD)],
    [(D2, LOUD), (A1, QUIET)],
    [(G2, QUIET)],
    [(C2, QUIET), (E2, LOUD)],
    [(A1, LOUD)],
]
FRAMES = (LEAD_IN_BEATS + len(BEATS)) * BEAT + RATE
# Parts from Grid, Grid 1/4, Target -20 LUFS, Range 18 dB (so the quiet notes can come up fully).
SETTINGS = {1: (1, "Parts from: Grid"), 2: (2, "Grid: 1/4"), 3: (-20, "Target: -20 LUFS"), 5: (18, "Range: 18 dB")}
RENDER_SETTINGS = ["segment=Grid", "grid=1/4", "target=-20", "range=18"]
WINDOW = RATE // 200  # 5 ms
SILENT_POWER = 1e-8  # -80 dBFS: too little input to tell a gain
MOVE_DB = 0.05  # a window-to-window change smaller than this is no movement
STEP_DB = 3.0  # a smaller movement is no step: the notes' pitches differ by up to ~3 dB in loudness
STEP_TOLERANCE = RATE // 100  # 10 ms
SPREAD_MARGIN_DB = 0.2
BODY_MARGIN = RATE // 100  # 10 ms off each end of a note: its attack, release and gain ramps


def notes():
    """(start frame, length, fundamental, level) of every note, in order."""
    found = []
    for b, beat_notes in enumerate(BEATS):
        length = BEAT // len(beat_notes)
        for k, (freq, level) in enumerate(beat_notes):
            found.append(((LEAD_IN_BEATS + b) * BEAT + k * length, length, freq, level))
    return found


def bass_line():
    """The notes back to back as a plucked tone: three harmonics, 1 ms attack, 5 ms release."""
    samples = [0.0] * FRAMES
    for start, length, freq, level in notes():
        peak = 10.0 ** (level / 20.0)
        for k in range(length):
            envelope = min(1.0, k / 48.0) * min(1.0, (length - k) / 240.0) * math.exp(-k / (0.8 * RATE))
            phase = 2.0 * math.pi * freq * k / RATE
            tone = math.sin(phase) + 0.5 * math.sin(2.0 * phase) + 0.25 * math.sin(3.0 * phase)
            samples[start + k] = peak * envelope * tone / 1.75
    return samples


def beat_frame(b):
    return (LEAD_IN_BEATS + b) * BEAT


def window_gains(bass, out):
    """The applied gain in dB per 5 ms window, None where the input is near silence."""
    gains = []
    for w in range(len(bass) // WINDOW):
        span = range(w * WINDOW, (w + 1) * WINDOW)
        power_in = sum(bass[i] * bass[i] for i in span) / WINDOW
        power_out = sum(out[i] * out[i] for i in span) / WINDOW
        usable = power_in > SILENT_POWER and power_out > 0.0
        gains.append(10.0 * math.log10(power_out / power_in) if usable else None)
    return gains


def gain_steps(gains):
    """(frame, dB) of each step: a run of window boundaries where the gain keeps moving one way,
    STEP_DB or more in all, placed at the movement's centre (boundaries weighted by their share)."""
    steps, run = [], []

    def close_run():
        total = sum(d for _, d in run)
        if abs(total) >= STEP_DB:
            steps.append((sum(f * abs(d) for f, d in run) / sum(abs(d) for _, d in run), total))
        run.clear()

    for w in range(1, len(gains)):
        before, after = gains[w - 1], gains[w]
        move = after - before if before is not None and after is not None else 0.0
        if abs(move) < MOVE_DB or (run and (move > 0) != (run[-1][1] > 0)):
            close_run()
        if abs(move) >= MOVE_DB:
            run.append((w * WINDOW, move))
    close_run()
    return steps


def offset_from_beat(frame):
    """Frames from the nearest beat, negative before it."""
    return frame - round(frame / BEAT) * BEAT


def ms(frames):
    return 1000.0 * frames / RATE


def check_steps(checks, what, bass, out):
    """(a): every step within STEP_TOLERANCE of a beat, one at every beat that changes level."""
    steps = gain_steps(window_gains(bass, out))
    shown = ", ".join(f"{ms(offset_from_beat(f)):+.1f} ms ({d:+.1f} dB)" for f, d in steps)
    print(f"{what}: {len(steps)} gain steps, from their nearest beats at {shown}")
    late = [f for f, _ in steps if abs(offset_from_beat(f)) > STEP_TOLERANCE]
    checks.expect(not late, f"{what}: every gain step within {ms(STEP_TOLERANCE):.0f} ms of a beat; "
                  f"{len(late)} of {len(steps)} are not")
    wanted = [b for b in range(1, len(BEATS)) if BEATS[b][0][1] != BEATS[b - 1][0][1]]
    missing = [b for b in wanted if not any(abs(f - beat_frame(b)) <= STEP_TOLERANCE for f, _ in steps)]
    checks.expect(not missing, f"{what}: a gain step at every beat whose first note changes level: "
                  f"none within {ms(STEP_TOLERANCE):.0f} ms of beats {missing}")


def part_levels(samples):
    """Each part's level: the RMS in dBFS of its first note's body."""
    levels = []
    for start, length, _, _ in notes():
        if (start - LEAD_IN_BEATS * BEAT) % BEAT:
            continue  # the second note of a beat
        body = samples[start + BODY_MARGIN:start + length - BODY_MARGIN]
        power = sum(s * s for s in body) / len(body)
        levels.append(10.0 * math.log10(power) if power > 0.0 else -math.inf)
    return levels


def spread(levels):
    return max(levels) - min(levels)


def reference_render(stavel_render, folder, bass):
    """The bass line through the engine offline, its grid on the file's beats: the levelled samples."""
    source, levelled = folder / "bass.wav", folder / "levelled.wav"
    float_wav.write(source, RATE, [bass, bass])
    command = [stavel_render, "--playing", "--tempo", str(TEMPO), "--format", "float", "-q"]
    for setting in RENDER_SETTINGS:
        command += ["--set", setting]
    ardour_host.run(command + [str(source), str(levelled)], os.environ, "stavel-render")
    rate, channels = float_wav.read(levelled)
    if rate != RATE or len(channels[0]) != len(bass):
        raise ardour_host.HostError(f"stavel-render wrote {len(channels[0])} frames at {rate} Hz")
    return channels[0]


def check_export(checks, report, rate, channels):
    checks.expect(report.value("tempo") == str(float(TEMPO)), f"the session's tempo: {report.value('tempo')}")
    checks.expect(report.value("latency") == str(saved_settings.LATENCY_AT_48K),
                  f"Stavel's latency in Ardour: {report.value('latency')}")
    checks.expect(rate == RATE and len(channels) == 2, f"a 48 kHz stereo export: {rate} Hz, {len(channels)} channels")
    if not checks.expect(all(len(c) == FRAMES for c in channels),
                         f"{FRAMES} frames exported: {[len(c) for c in channels]}"):
        return False
    difference = max(abs(a - b) for a, b in zip(*channels))
    checks.expect(difference <= 1e-6, f"the two channels come out the same: they differ by up to {difference:g}")
    return True


def check_grid(checks, bundle, stavel_render):
    bass = bass_line()
    with ardour_host.Sandbox(bundle) as sandbox:
        sandbox.scan()
        args = [f"tempo={TEMPO}", *saved_settings.setting_args(SETTINGS)]
        report, (rate, channels) = ardour_export.export_through_stavel(sandbox, bass, args)
        reference = reference_render(stavel_render, sandbox.folder("reference"), bass)
    if not check_export(checks, report, rate, channels):
        return
    exported = channels[0]
    check_steps(checks, "stavel-render --playing (the reference)", bass, reference)
    check_steps(checks, "Ardour's export", bass, exported)
    levels, expected, played = part_levels(exported), part_levels(reference), part_levels(bass)
    for what, found in (("the track", played), ("stavel-render", expected), ("Ardour's export", levels)):
        print(f"{what}: parts at {', '.join(f'{x:.1f}' for x in found)} dBFS, spread {spread(found):.2f} dB")
    checks.expect(spread(levels) <= spread(expected) + SPREAD_MARGIN_DB,
                  f"the parts' level spread {spread(levels):.2f} dB in Ardour's export, at most stavel-render's "
                  f"{spread(expected):.2f} dB + {SPREAD_MARGIN_DB}")
    checks.expect(spread(expected) <= spread(played) / 3.0,
                  f"stavel-render levels the parts: spread {spread(expected):.2f} dB, the track's {spread(played):.2f} dB")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    ardour_host.main("ardour_grid", lambda checks: check_grid(checks, sys.argv[1], sys.argv[2]))
