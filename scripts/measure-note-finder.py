#!/usr/bin/env python3
"""Measures stavel-render's note finder on bass lines rendered by fluidsynth with a General MIDI
soundfont, beside levelling at the true notes and the plug-in's own real-time path.

usage: scripts/measure-note-finder.py [--render build/tools/render/stavel-render] [--clips 12]
                                      [--first-seed 1000] [--seconds 20] [--target -22]
                                      [--keep FOLDER] [--starts-only] [--start attack|first sound]
                                      [--lines plain|busy] [--breakdown] [--measure rms|lufs] [--gate DB]

Clips from seed 1000 on (36 of them) and busy lines from seed 1100 on (--lines busy, 24 of them) are
the ones the finder was tuned on; clips from seed 2000 on were held back (measure them with
--first-seed 2000) and are reported apart.

Needs the Debian packages fluidsynth and fluid-soundfont-gm (apt-get install fluidsynth
fluid-soundfont-gm); they are for this measurement only, not for building or testing.

Each clip is a bass line of our own, written as a MIDI file: 90-140 BPM, eighths and sixteenths,
legato (each note-off on the next note-on), same-key repeats, octave jumps, rests, ghost notes 15-20
dB under the rest, velocities varying about ±6 dB, and slides (a pitch bend gliding over 60 ms; the
note at the end of the slide begins where the glide arrives). Programs cycle through the GM basses.
The busy lines (--lines busy) choose ghost notes, same-key repeats and slides far more often, so
ghosts follow notes and other ghosts at the same key: what is hardest to find.
Three renders of each clip: `--detect`, `--midi` with the true notes, and `--realtime`.

True note starts are where each note begins in the audio: the note-on plus the delay with which the
soundfont's note for that key and velocity begins when rendered alone: its attack, the first
millisecond within 20 dB of the note's loudest. Some of these sampled basses open with 20-45 ms of
finger or pick noise 25-40 dB under the note; --start "first sound" puts the start there instead
(within 40 dB), for comparison.

Figures, over all clips:
  - note-start precision, recall and F-measure at ±20 ms of the notes found (--write-midi), with
    the misses broken down by how the note begins (after a rest, same key, legato change, octave
    jump, ghost note, slide end) and the scores by GM program;
  - the levelled per-note spread: per clip the population standard deviation of the RMS level (dB)
    of each true note's first 100 ms in the levelled file, then the mean over the clips. With
    --measure lufs a note's level is the leveller's own measure of a part instead (K-weighted,
    10 ms blocks 20 dB under the loudest left out, so a short note before a rest is not judged by
    the silence after it); --gate leaves out the notes the leveller leaves alone (under its gate
    at the input), which keep the gain before them however well the notes are found;
  - with --breakdown, where the --detect spread comes from: the true notes levelled again with one
    kind of the finder's errors at a time (starts placed where found, misses found late or early,
    ghost notes missed, other notes missed, false starts added).
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 48000
GM_BASSES = [33, 34, 35, 36, 37, 38, 39]  # finger, pick, fretless, slap 1/2, synth 1/2 (0-based 32..)
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def write_midi(path, events, bpm, ppq=960):
    """events: (seconds, bytes) in time order."""
    track = bytearray()
    us = round(60e6 / bpm)
    track += vlq(0) + b"\xff\x51\x03" + us.to_bytes(3, "big")
    last = 0
    for seconds, message in events:
        tick = round(seconds * bpm / 60.0 * ppq)
        track += vlq(max(tick - last, 0)) + message
        last = max(tick, last)
    track += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


# How often each way a note begins is chosen: rest, same key, change, octave, ghost, slide. The
# "busy" lines are heavy with what is hardest to find: ghost notes (after a note or another ghost at
# the same key), same-key repeats and slides.
LINE_WEIGHTS = {"plain": [2, 2, 4, 1, 1, 1], "busy": [1, 3, 2, 1, 4, 2]}


def make_line(seed, seconds, lines="plain"):
    """Returns (midi events, true notes [(seconds, key, velocity or None, case)], bpm, program).
    The case is how the note begins: after rest, same key, legato change, octave jump, ghost note
    or slide end."""
    rng = random.Random(seed)
    bpm = rng.uniform(90, 140)
    program = GM_BASSES[seed % len(GM_BASSES)]
    sixteenth = 60.0 / bpm / 4
    events = [(0.0, bytes([0xC0, program])),
              # pitch-bend range of 12 semitones (RPN 0), so one bend can reach an octave
              (0.0, bytes([0xB0, 101, 0])), (0.0, bytes([0xB0, 100, 0])), (0.0, bytes([0xB0, 6, 12])),
              (0.0, bytes([0xB0, 38, 0])), (0.0, bytes([0xE0, 0x00, 0x40]))]
    truth = []
    scale = [0, 2, 3, 5, 7, 8, 10]
    root = rng.choice([28, 31, 33, 35, 38])
    key = root + 12
    t = 0.3
    base_velocity = rng.uniform(75, 100)
    held = None  # the sounding MIDI key
    last_kind = "rest"
    while t < seconds - 1.0:
        kind = rng.choices(["rest", "same", "change", "octave", "ghost", "slide"], LINE_WEIGHTS[lines])[0]
        if kind == "slide" and (last_kind == "slide" or held is None):
            kind = "change"  # a slide starts from a held, unbent note
        last_kind = kind
        steps = rng.choice([1, 2, 2, 2, 4])
        velocity = base_velocity * 10 ** (rng.uniform(-6, 6) / 20 / 2)  # velocity ~ amplitude^0.5 in GM
        if kind == "ghost":
            velocity = base_velocity * 10 ** (-rng.uniform(15, 20) / 20 / 2)
            steps = 1
        if kind == "octave":
            key = key + 12 if key < root + 12 else key - 12
        elif kind in ("change", "rest", "slide"):
            key = root + rng.choice([0, 12]) + rng.choice(scale)
        if kind == "slide":
            # glide from the held key to the new one, arriving at t
            target = key
            if abs(target - held) > 12 or target == held:
                target = held + rng.choice([-5, -3, 2, 5, 7])
            key = target
            for i in range(13):
                frac = i / 12
                bend = int(8192 + (target - held) / 12 * 8191 * frac)
                bend = max(0, min(16383, bend))
                events.append((t - 0.06 + 0.06 * frac, bytes([0xE0, bend & 0x7F, bend >> 7])))
            truth.append((t, target, None, "slide end"))
            length = steps * sixteenth
            t += length
            continue
        # a new note: the held one ends here (legato), the bend goes back to the centre
        case = {"rest": "after rest", "same": "same key", "change": "legato change", "octave": "octave jump",
                "ghost": "ghost note"}[kind]
        if held is None and kind != "ghost":
            case = "after rest"
        if held is not None:
            events.append((t, bytes([0x80, held, 0])))
            events.append((t, bytes([0xE0, 0x00, 0x40])))
        if kind == "rest":
            t += sixteenth * rng.choice([1, 2])
        v = max(1, min(127, int(round(velocity))))
        events.append((t, bytes([0x90, key, v])))
        truth.append((t, key, v, case))
        held = key
        length = steps * sixteenth
        t += length
        nxt_rest = rng.random() < 0.25
        if nxt_rest:
            events.append((t - length * rng.uniform(0.1, 0.5), bytes([0x80, held, 0])))
            held = None
    if held is not None:
        events.append((t, bytes([0x80, held, 0])))
    events.sort(key=lambda e: e[0])
    return events, truth, bpm, program


def read_smf_note_ons(path):
    """Note-on times (seconds) and keys from a format 0/1 SMF with one tempo (our own writer's)."""
    data = open(path, "rb").read()
    ppq = struct.unpack(">H", data[12:14])[0]
    pos = 14
    us = 500000
    notes = []
    while pos + 8 <= len(data):
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        p, end, tick, running = pos + 8, pos + 8 + length, 0, 0
        while p < end:
            delta = 0
            while True:
                b = data[p]
                p += 1
                delta = (delta << 7) | (b & 0x7F)
                if not b & 0x80:
                    break
            tick += delta
            status = data[p]
            if status & 0x80:
                p += 1
            else:
                status = running
            if status == 0xFF:
                mtype, mlen = data[p], data[p + 1]
                if mtype == 0x51:
                    us = int.from_bytes(data[p + 2:p + 5], "big")
                p += 2 + mlen
                continue
            running = status
            size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            d = data[p:p + size]
            p += size
            if status & 0xF0 == 0x90 and d[1] > 0:
                notes.append((tick, d[0]))
        pos = end
    return [(tick / ppq * us * 1e-6, key) for tick, key in notes]


def match_onsets(truth, found, tolerance=0.020):
    """Each true start (in time order) takes the nearest unused found start within the tolerance.
    Returns, per true start, the index of its found start or None, and per found start whether it
    was taken."""
    used = [False] * len(found)
    taken = []
    for t in truth:
        best = None
        for i, f in enumerate(found):
            if used[i] or abs(f - t) > tolerance:
                continue
            if best is None or abs(f - t) < abs(found[best] - t):
                best = i
        if best is not None:
            used[best] = True
        taken.append(best)
    return taken, used


class Tally:
    """Note-start scores over many clips, with the errors broken down by how each note begins and
    by GM program."""

    def __init__(self):
        self.matched = self.n_truth = self.n_found = 0
        self.cases = {}     # case -> [notes, matched, late, early, missed]
        self.programs = {}  # program -> [notes, found, matched]
        self.offsets = []   # found - true, ms, of the matched starts
        self.extras = {}    # where an unmatched found start lies after the last true start before it
        self.by_case = {}   # case -> offsets (ms) of its matched starts
        self.by_program = {}  # program -> offsets (ms) of its matched starts
        self.costs = {}     # offset bucket -> per-note level errors (dB) of --detect against the true notes

    def add(self, program, truth, found):
        """Returns, per true note, its found start minus its true start (s), the nearest within
        100 ms if none matched, or None."""
        starts = [t for t, _, _ in truth]
        per_note = []
        taken, used = match_onsets(starts, found)
        matched = sum(i is not None for i in taken)
        self.matched += matched
        self.n_truth += len(truth)
        self.n_found += len(found)
        row = self.programs.setdefault(program, [0, 0, 0])
        row[0] += len(truth)
        row[1] += len(found)
        row[2] += matched
        for (t, _, case), i in zip(truth, taken):
            c = self.cases.setdefault(case, [0, 0, 0, 0, 0])
            c[0] += 1
            if i is not None:
                c[1] += 1
                self.offsets.append(1000 * (found[i] - t))
                self.by_case.setdefault(case, []).append(1000 * (found[i] - t))
                self.by_program.setdefault(program, []).append(1000 * (found[i] - t))
                per_note.append(found[i] - t)
                continue
            near = [f - t for f in found if abs(f - t) <= 0.1]
            per_note.append(min(near, key=abs) if near else None)
            if not near:
                c[4] += 1
            elif min(near, key=abs) > 0:
                c[2] += 1
            else:
                c[3] += 1
        for f, u in zip(found, used):
            if u:
                continue
            before = [f - t for t in starts if t <= f]
            after_ms = 1000 * min(before) if before else None
            if after_ms is None or after_ms > 200:
                key = "more than 200 ms after a true start"
            elif after_ms <= 20:
                key = "0-20 ms after (a second start for one note, or a late one)"
            elif after_ms <= 100:
                key = "20-100 ms after a true start"
            else:
                key = "100-200 ms after a true start"
            self.extras[key] = self.extras.get(key, 0) + 1
        return per_note

    COST_BUCKETS = [(-100, -20), (-20, -10), (-10, -5), (-5, -2), (-2, 2), (2, 5), (5, 10), (10, 20), (20, 100)]

    def add_costs(self, offsets, detect_levels, truth_levels):
        """Per true note, how far its level in the --detect render lies from its level levelled at
        the true notes (each clip's mean difference taken out), filed by where its start was found."""
        pairs = [(o, d - t) for o, d, t in zip(offsets, detect_levels, truth_levels) if d is not None and t is not None]
        if not pairs:
            return
        mean = sum(e for _, e in pairs) / len(pairs)
        for o, e in pairs:
            if o is None:
                bucket = "none near"
            else:
                ms = 1000 * o
                bucket = next(((lo, hi) for lo, hi in self.COST_BUCKETS if lo <= ms < hi), "none near")
            self.costs.setdefault(bucket, []).append(e - mean)

    @staticmethod
    def spread_line(values):
        o = sorted(values)
        n = len(o)
        return f"{n:4d}  median {o[n // 2]:+5.1f}  10%..90% {o[n // 10]:+5.1f}..{o[n * 9 // 10]:+5.1f} ms"

    def f_measure(self):
        precision = self.matched / max(self.n_found, 1)
        recall = self.matched / max(self.n_truth, 1)
        return precision, recall, 2 * precision * recall / max(precision + recall, 1e-9)

    def report(self, title):
        precision, recall, f = self.f_measure()
        print(f"\n{title}: note starts at ±20 ms: precision {precision:.3f}, recall {recall:.3f}, F-measure {f:.3f}"
              f" ({self.matched} of {self.n_truth} true, {self.n_found} found)")
        if self.offsets:
            o = sorted(self.offsets)
            print(f"  matched starts, found minus true: median {o[len(o) // 2]:+.1f} ms, "
                  f"10%..90% {o[len(o) // 10]:+.1f}..{o[len(o) * 9 // 10]:+.1f} ms")
        print("  by case: notes, recall; misses: late (found within 100 ms after), early, none near")
        for case, (n, m, late, early, none) in sorted(self.cases.items()):
            print(f"    {case:14s} {n:4d}  {m / n:.3f}   late {late:3d}  early {early:3d}  none {none:3d}")
        print("  by GM program: notes, found, precision, recall")
        for program, (n, nf, m) in sorted(self.programs.items()):
            print(f"    {program:2d}  {n:4d} {nf:4d}  {m / max(nf, 1):.3f}  {m / max(n, 1):.3f}")
        print("  matched starts, found minus true, by case:")
        for case, values in sorted(self.by_case.items()):
            print(f"    {case:14s} {self.spread_line(values)}")
        print("  matched starts, found minus true, by GM program:")
        for program, values in sorted(self.by_program.items()):
            print(f"    {program:2d}  {self.spread_line(values)}")
        if self.costs:
            print("  per-note level error of --detect against the true notes, by where the start was found:")
            print("    found minus true    notes  rms error dB  mean dB")
            order = [b for b in self.COST_BUCKETS if b in self.costs] + [b for b in ("none near",) if b in self.costs]
            for b in order:
                e = self.costs[b]
                name = b if isinstance(b, str) else f"{b[0]:+d}..{b[1]:+d} ms"
                rms = math.sqrt(sum(x * x for x in e) / len(e))
                print(f"    {name:18s} {len(e):6d}  {rms:8.2f}     {sum(e) / len(e):+6.2f}")
        print("  found starts matching no true start:")
        for key, count in sorted(self.extras.items()):
            print(f"    {count:4d}  {key}")


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, frames = w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(frames)
    if width != 2:
        raise SystemExit(f"{path}: expected 16-bit PCM")
    return struct.unpack(f"<{len(raw) // 2}h", raw), channels


def note_levels_db(path, truth, measure="rms"):
    """The level of each true note's first 100 ms in a rendered file: "rms", plain RMS over all
    channels; "lufs", the leveller's own part measure (K-weighted, quiet 10 ms blocks left out).
    None for a note closer than 100 ms to the end."""
    samples, channels = read_wav(path)
    frames = len(samples) // channels
    length = int(0.1 * RATE)
    levels = []
    for t, *_ in truth:
        s = int(round(t * RATE))
        if s + length > frames:
            levels.append(None)
        elif measure == "lufs":
            levels.append(part_loudness(samples, channels, s, length))
        else:
            chunk = samples[s * channels:(s + length) * channels]
            energy = sum(v * v for v in chunk) / len(chunk) / (32768.0 ** 2)
            levels.append(10 * math.log10(energy + 1e-20))
    return levels


def spread_db(levels, keep=None):
    """Population standard deviation of the levels (None: left out), of those `keep` marks if given."""
    levels = [v for i, v in enumerate(levels) if v is not None and (keep is None or keep[i])]
    mean = sum(levels) / len(levels)
    return math.sqrt(sum((x - mean) ** 2 for x in levels) / len(levels))


def note_spread_db(path, truth, measure="rms", keep=None):
    return spread_db(note_levels_db(path, truth, measure), keep)


# K-weighting (BS.1770) at 48 kHz: a high shelf, then a high-pass, as the leveller measures.
def k_weighting(rate=RATE):
    def design(f0, q, shelf):
        k = math.tan(math.pi * f0 / rate)
        a0 = 1 + k / q + k * k
        if shelf:
            vh = 10 ** (3.999843853973347 / 20)
            vb = vh ** 0.4996667741545416
            b = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0)
        else:
            b = (1.0, -2.0, 1.0)
        return b + (2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return [design(1681.974450955533, 0.7071752369554196, True), design(38.13547087602444, 0.5003270373238773, False)]


K_STAGES = k_weighting()


def part_loudness(samples, channels, start, frames):
    """The leveller's own measure of a part: K-weighted from rest at its first frame, in ten 10 ms
    blocks, the blocks more than 20 dB under the loudest left out, in LUFS."""
    block = RATE // 100
    sums = [0.0] * 10
    for c in range(channels):
        x = [samples[(start + i) * channels + c] / 32768.0 for i in range(frames)]
        for b0, b1, b2, a1, a2 in K_STAGES:
            z1 = z2 = 0.0
            y = []
            for v in x:
                out = b0 * v + z1
                z1 = b1 * v - a1 * out + z2
                z2 = b2 * v - a2 * out
                y.append(out)
            x = y
        for i, v in enumerate(x):
            sums[min(i // block, 9)] += v * v
    used = [(s, block) for s in sums[:math.ceil(frames / block)]]
    loudest = max(s / n for s, n in used)
    kept = [(s, n) for s, n in used if s / n >= 0.01 * loudest]
    return 10 * math.log10(max(sum(s for s, _ in kept) / sum(n for _, n in kept), 1e-20)) - 0.691


_onset_delays = {}
ATTACK_DB = {"attack": 20.0, "first sound": 40.0}


def onset_delay(program, key, velocity, folder, definition):
    """Seconds from a note-on to where the soundfont's note begins, rendered alone: by default its
    attack, the first millisecond within 20 dB of the note's loudest. Several sampled basses open
    with 20-45 ms of faint finger or pick noise 25-40 dB under the note, which any note still
    sounding masks and which carries no pitch: the note is heard where its attack begins. The
    other definition ("first sound": within 40 dB) places the start at that noise."""
    bucket = (program, key, min(127, (velocity // 16) * 16 + 8))
    if bucket not in _onset_delays:
        cache = os.path.join(folder, f"probe-{program}-{key}-{bucket[2]}.txt")
        if not os.path.exists(cache):
            # Named for this process: two measurements sharing a --keep folder must not render over
            # each other's probe (a torn probe gives wrong true starts, cached for good).
            mid, wav = (os.path.join(folder, f"probe-{os.getpid()}.{ext}") for ext in ("mid", "wav"))
            write_midi(mid, [(0.0, bytes([0xC0, program])), (0.1, bytes([0x90, key, bucket[2]])),
                             (0.5, bytes([0x80, key, 0]))], 120.0)
            run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-O", "s16", "-T", "wav", "-F", wav,
                 SOUNDFONT, mid])
            samples, channels = read_wav(wav)
            ms = RATE // 1000
            levels = []
            for k in range(int(0.1 * RATE) // ms, int(0.45 * RATE) // ms):
                chunk = samples[k * ms * channels:(k + 1) * ms * channels]
                levels.append(10 * math.log10(sum(v * v for v in chunk) / max(len(chunk), 1) / 32768.0 ** 2 + 1e-20))
            with open(cache + f".{os.getpid()}", "w") as f:
                f.write(" ".join(f"{v:.2f}" for v in levels))
            os.replace(cache + f".{os.getpid()}", cache)  # whole or not at all, for any reader
            for path in (mid, wav):
                os.remove(path)
        with open(cache) as f:
            _onset_delays[bucket] = [float(v) for v in f.read().split()]
    levels = _onset_delays[bucket]
    loudest = max(levels)
    return next(i for i, v in enumerate(levels) if v >= loudest - ATTACK_DB[definition]) / 1000.0


def render_at_notes(render, wav, notes, bpm, out, target):
    """Levels `wav` with a part at each (seconds, key) through the plug-in's MIDI note input."""
    notes = sorted(notes)
    events = []
    for i, (t, k) in enumerate(notes):
        end = min(t + 0.05, notes[i + 1][0]) if i + 1 < len(notes) else t + 0.05
        events += [(t, bytes([0x90, k, 100])), (end, bytes([0x80, k, 0]))]
    write_midi(out + ".mid", sorted(events), bpm)
    run([render, "--quiet", *target, "--midi", out + ".mid", "--set", "source=MIDI", "--set", "segment=Notes",
         wav, out])


BREAKDOWN = ["true notes", "matched starts where found (±20 ms)", "misses found late (20-100 ms)",
             "misses found early (20-100 ms)", "ghost notes missed", "other notes missed", "false starts added",
             "all found notes"]


def error_variants(truth, found):
    """The true notes with one kind of the finder's errors at a time, as lists of (seconds, key):
    BREAKDOWN names them. A missed note with an unmatched found start within 100 ms is that start
    placed late or early; found starts left over are false starts."""
    starts = [t for t, _, _ in truth]
    taken, used = match_onsets(starts, [f for f, _ in found])
    used = list(used)
    near = [None] * len(truth)
    for n, (t, _, _) in enumerate(truth):
        if taken[n] is not None:
            continue
        options = [i for i, (f, _) in enumerate(found) if not used[i] and abs(f - t) <= 0.1]
        if options:
            near[n] = min(options, key=lambda i: abs(found[i][0] - truth[n][0]))
            used[near[n]] = True
    v = {name: [] for name in BREAKDOWN}
    for n, (t, k, case) in enumerate(truth):
        v["true notes"].append((t, k))
        v["matched starts where found (±20 ms)"].append((found[taken[n]][0], k) if taken[n] is not None else (t, k))
        late = near[n] is not None and found[near[n]][0] > t
        early = near[n] is not None and found[near[n]][0] < t
        v["misses found late (20-100 ms)"].append((found[near[n]][0], k) if late else (t, k))
        v["misses found early (20-100 ms)"].append((found[near[n]][0], k) if early else (t, k))
        missed = taken[n] is None and near[n] is None
        if not (missed and case == "ghost note"):
            v["ghost notes missed"].append((t, k))
        if not (missed and case != "ghost note"):
            v["other notes missed"].append((t, k))
        v["false starts added"].append((t, k))
    v["false starts added"] += [found[i] for i in range(len(found)) if not used[i]]
    v["all found notes"] = list(found)
    return v


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit(f"failed: {' '.join(cmd)}\n{result.stderr}")
    return result.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--render", default=os.path.join(top, "build/tools/render/stavel-render"))
    ap.add_argument("--clips", type=int, default=12)
    ap.add_argument("--first-seed", type=int, default=1000,
                    help="seed of the first clip; 1000.. are the tuning clips, 2000.. are held back")
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--lines", choices=sorted(LINE_WEIGHTS), default="plain",
                    help="how the bass lines are written: plain, or busy with ghost notes, repeats and slides")
    ap.add_argument("--keep", help="keep the clips and renders in this folder (and reuse them: clips and "
                                   "renders of the true notes and the real-time path are made once)")
    ap.add_argument("--starts-only", action="store_true", help="note starts only: no levelled renders")
    ap.add_argument("--start", choices=sorted(ATTACK_DB), default="attack", help="where a true note begins")
    ap.add_argument("--breakdown", action="store_true",
                    help="the --detect spread by cause: levels at the true notes with one kind of error at a time")
    ap.add_argument("--measure", choices=["rms", "lufs"], default="rms",
                    help="a note's level: plain RMS of its first 100 ms, or the leveller's own K-weighted, gated "
                         "LUFS of them")
    ap.add_argument("--gate", type=float,
                    help="leave out of every spread the notes whose input level (the --measure) is under this "
                         "(dB): the leveller leaves a part under its gate at the gain before it, whatever the notes")
    ap.add_argument("--target", default="-22", help="Target for all three renders (LUFS; the clips sit near -22)")
    args = ap.parse_args()
    for tool in ("fluidsynth",):
        if not shutil.which(tool):
            raise SystemExit("needs fluidsynth and fluid-soundfont-gm: apt-get install fluidsynth fluid-soundfont-gm")
    if not os.path.exists(SOUNDFONT):
        raise SystemExit(f"needs {SOUNDFONT}: apt-get install fluid-soundfont-gm")

    folder = args.keep or tempfile.mkdtemp(prefix="stavel-note-finder-")
    os.makedirs(folder, exist_ok=True)
    tally = Tally()
    spreads = {"input": [], "detect": [], "true MIDI notes": [], "realtime": []}
    causes = {name: [] for name in BREAKDOWN}
    for clip in range(args.clips):
        seed = args.first_seed + clip
        events, notes, bpm, program = make_line(seed, args.seconds, args.lines)
        # Where each note begins in the audio: its note-on plus the soundfont's own delay (a
        # slide's note begins where the glide arrives).
        truth = [(t + (onset_delay(program, k, v, folder, args.start) if v else 0.0), k, case)
                 for t, k, v, case in notes]
        base = os.path.join(folder, f"seed{seed}" + ("" if args.lines == "plain" else f"-{args.lines}"))
        made = lambda name: args.keep and os.path.exists(base + name)
        if not made(".wav"):
            write_midi(base + "-truth.mid", events, bpm)
            run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-O", "s16", "-T", "wav",
                 "-F", base + ".wav", SOUNDFONT, base + "-truth.mid"])
        target = ["--set", "target=" + args.target]
        if args.starts_only:
            run([args.render, "--quiet", "--write-midi", base + "-found.mid", base + ".wav"])
        else:
            run([args.render, "--quiet", *target, "--write-midi", base + "-found.mid", base + ".wav",
                 base + "-detect.wav"])
            # The true notes as the plug-in's note input: note-ons at the true starts (slide ends too).
            if not made(f"-truth-{args.start}.wav"):
                write_midi(base + "-notes.mid", sorted([(t, bytes([0x90, k, 100])) for t, k, _ in truth] +
                                                       [(t + 0.05, bytes([0x80, k, 0])) for t, k, _ in truth]), bpm)
                run([args.render, "--quiet", *target, "--midi", base + "-notes.mid", "--set", "source=MIDI",
                     "--set", "segment=Notes", base + ".wav", base + f"-truth-{args.start}.wav"])
            if not made("-realtime.wav"):
                run([args.render, "--quiet", *target, "--realtime", base + ".wav", base + "-realtime.wav"])
        found_keyed = read_smf_note_ons(base + "-found.mid")
        found = [t for t, _ in found_keyed]
        before = tally.matched
        per_note = tally.add(program, truth, found)
        line = (f"seed {seed}: program {program:2d}, {bpm:5.1f} BPM, {len(truth):3d} notes, found {len(found):3d}, "
                f"matched {tally.matched - before:3d}")
        if not args.starts_only:
            m = args.measure
            keep = None
            if args.gate is not None:
                keep = [v is not None and v >= args.gate for v in note_levels_db(base + ".wav", truth, m)]
            row = {"input": note_spread_db(base + ".wav", truth, m, keep),
                   "detect": note_spread_db(base + "-detect.wav", truth, m, keep),
                   "true MIDI notes": note_spread_db(base + f"-truth-{args.start}.wav", truth, m, keep),
                   "realtime": note_spread_db(base + "-realtime.wav", truth, m, keep)}
            for k, v in row.items():
                spreads[k].append(v)
            tally.add_costs(per_note, note_levels_db(base + "-detect.wav", truth, m),
                            note_levels_db(base + f"-truth-{args.start}.wav", truth, m))
            line += "; spread dB: " + ", ".join(f"{k} {v:.2f}" for k, v in row.items())
        print(line, flush=True)
        if args.breakdown and not args.starts_only:
            for name, notes in error_variants(truth, found_keyed).items():
                out = base + "-cause.wav"
                render_at_notes(args.render, base + ".wav", notes, bpm, out, target)
                causes[name].append(note_spread_db(out, truth, args.measure, keep))
            os.remove(out)
    tally.report(f"{args.clips} clips from seed {args.first_seed}, true starts at the {args.start}")
    if not args.starts_only:
        gated = "" if args.gate is None else f", notes under {args.gate:g} dB at the input left out"
        print(f"mean levelled per-note spread (first 100 ms of each true note, {args.measure}{gated}):")
        for k, v in spreads.items():
            print(f"  {k:16s} {sum(v) / len(v):.2f} dB")
        if args.breakdown:
            print("the spread with one kind of the finder's errors at a time (true notes otherwise):")
            truth_mean = sum(causes["true notes"]) / len(causes["true notes"])
            for k, v in causes.items():
                mean = sum(v) / len(v)
                print(f"  {k:38s} {mean:.2f} dB  ({mean - truth_mean:+.2f})")
    if not args.keep:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
