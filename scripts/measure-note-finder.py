#!/usr/bin/env python3
"""Measures stavel-render's note finder on bass lines rendered by fluidsynth with a General MIDI
soundfont, beside levelling at the true notes and the plug-in's own real-time path.

usage: scripts/measure-note-finder.py [--render build/tools/render/stavel-render] [--clips 12]
                                      [--seconds 20] [--target -22] [--keep FOLDER]

Needs the Debian packages fluidsynth and fluid-soundfont-gm (apt-get install fluidsynth
fluid-soundfont-gm); they are for this measurement only, not for building or testing.

Each clip is a bass line of our own, written as a MIDI file: 90-140 BPM, eighths and sixteenths,
legato (each note-off on the next note-on), same-key repeats, octave jumps, rests, ghost notes 15-20
dB under the rest, velocities varying about ±6 dB, and slides (a pitch bend gliding over 60 ms; the
note at the end of the slide begins where the glide arrives). Programs cycle through the GM basses.
Three renders of each clip: `--detect`, `--midi` with the true notes, and `--realtime`.

True note starts are where each note begins in the audio: the note-on plus the delay with which the
soundfont's note for that key and velocity begins when rendered alone (0-50 ms for these basses).

Figures, over all clips:
  - note-start precision, recall and F-measure at ±20 ms of the notes found (--write-midi);
  - the levelled per-note spread: per clip the population standard deviation of the RMS level (dB)
    of each true note's first 100 ms in the levelled file, then the mean over the clips.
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


def make_line(seed, seconds):
    """Returns (midi events, true notes [(seconds, key, velocity or None)], bpm, program)."""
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
        kind = rng.choices(["rest", "same", "change", "octave", "ghost", "slide"], [2, 2, 4, 1, 1, 1])[0]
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
            truth.append((t, target, None))
            length = steps * sixteenth
            t += length
            continue
        # a new note: the held one ends here (legato), the bend goes back to the centre
        if held is not None:
            events.append((t, bytes([0x80, held, 0])))
            events.append((t, bytes([0xE0, 0x00, 0x40])))
        if kind == "rest":
            t += sixteenth * rng.choice([1, 2])
        v = max(1, min(127, int(round(velocity))))
        events.append((t, bytes([0x90, key, v])))
        truth.append((t, key, v))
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


def onset_scores(truth, found, tolerance=0.020):
    used = [False] * len(found)
    matched = 0
    for t, _ in truth:
        best = None
        for i, (f, _) in enumerate(found):
            if used[i] or abs(f - t) > tolerance:
                continue
            if best is None or abs(f - t) < abs(found[best][0] - t):
                best = i
        if best is not None:
            used[best] = True
            matched += 1
    return matched, len(truth), len(found)


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, frames = w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(frames)
    if width != 2:
        raise SystemExit(f"{path}: expected 16-bit PCM")
    return struct.unpack(f"<{len(raw) // 2}h", raw), channels


def note_spread_db(path, truth):
    samples, channels = read_wav(path)
    frames = len(samples) // channels
    length = int(0.1 * RATE)
    levels = []
    for t, _ in truth:
        s = int(round(t * RATE))
        if s + length > frames:
            continue
        chunk = samples[s * channels:(s + length) * channels]
        energy = sum(v * v for v in chunk) / len(chunk) / (32768.0 ** 2)
        levels.append(10 * math.log10(energy + 1e-20))
    mean = sum(levels) / len(levels)
    return math.sqrt(sum((x - mean) ** 2 for x in levels) / len(levels))


_onset_delays = {}


def onset_delay(program, key, velocity, folder):
    """Seconds from a note-on to where the soundfont's note audibly begins: the first millisecond
    within 40 dB of the note's loudest, rendered alone. Sampled basses start 0-50 ms late."""
    bucket = (program, key, min(127, (velocity // 16) * 16 + 8))
    if bucket in _onset_delays:
        return _onset_delays[bucket]
    mid, wav = os.path.join(folder, "probe.mid"), os.path.join(folder, "probe.wav")
    write_midi(mid, [(0.0, bytes([0xC0, program])), (0.1, bytes([0x90, key, bucket[2]])),
                     (0.5, bytes([0x80, key, 0]))], 120.0)
    run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-O", "s16", "-T", "wav", "-F", wav, SOUNDFONT, mid])
    samples, channels = read_wav(wav)
    ms = RATE // 1000
    levels = []
    for k in range(int(0.1 * RATE) // ms, int(0.45 * RATE) // ms):
        chunk = samples[k * ms * channels:(k + 1) * ms * channels]
        levels.append(10 * math.log10(sum(v * v for v in chunk) / max(len(chunk), 1) / 32768.0 ** 2 + 1e-20))
    loudest = max(levels)
    first = next(i for i, v in enumerate(levels) if v >= loudest - 40)
    _onset_delays[bucket] = first / 1000.0
    return _onset_delays[bucket]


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
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--keep", help="keep the clips and renders in this folder")
    ap.add_argument("--target", default="-22", help="Target for all three renders (LUFS; the clips sit near -22)")
    args = ap.parse_args()
    for tool in ("fluidsynth",):
        if not shutil.which(tool):
            raise SystemExit("needs fluidsynth and fluid-soundfont-gm: apt-get install fluidsynth fluid-soundfont-gm")
    if not os.path.exists(SOUNDFONT):
        raise SystemExit(f"needs {SOUNDFONT}: apt-get install fluid-soundfont-gm")

    folder = args.keep or tempfile.mkdtemp(prefix="stavel-note-finder-")
    os.makedirs(folder, exist_ok=True)
    total = [0, 0, 0]
    spreads = {"input": [], "detect": [], "true MIDI notes": [], "realtime": []}
    for clip in range(args.clips):
        events, notes, bpm, program = make_line(1000 + clip, args.seconds)
        # Where each note begins in the audio: its note-on plus the soundfont's own delay (a
        # slide's note begins where the glide arrives).
        truth = [(t + (onset_delay(program, k, v, folder) if v else 0.0), k) for t, k, v in notes]
        base = os.path.join(folder, f"clip{clip:02d}")
        write_midi(base + "-truth.mid", events, bpm)
        run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-O", "s16", "-T", "wav",
             "-F", base + ".wav", SOUNDFONT, base + "-truth.mid"])
        target = ["--set", "target=" + args.target]
        run([args.render, "--quiet", *target, "--write-midi", base + "-found.mid", base + ".wav", base + "-detect.wav"])
        # The true notes as the plug-in's note input: note-ons at the true starts (slide ends too).
        write_midi(base + "-notes.mid", sorted([(t, bytes([0x90, k, 100])) for t, k in truth] +
                                               [(t + 0.05, bytes([0x80, k, 0])) for t, k in truth]), bpm)
        run([args.render, "--quiet", *target, "--midi", base + "-notes.mid", "--set", "source=MIDI", "--set", "segment=Notes",
             base + ".wav", base + "-truth.wav"])
        run([args.render, "--quiet", *target, "--realtime", base + ".wav", base + "-realtime.wav"])
        found = read_smf_note_ons(base + "-found.mid")
        matched, n_truth, n_found = onset_scores(truth, found)
        total = [total[0] + matched, total[1] + n_truth, total[2] + n_found]
        row = {"input": note_spread_db(base + ".wav", truth),
               "detect": note_spread_db(base + "-detect.wav", truth),
               "true MIDI notes": note_spread_db(base + "-truth.wav", truth),
               "realtime": note_spread_db(base + "-realtime.wav", truth)}
        for k, v in row.items():
            spreads[k].append(v)
        print(f"clip {clip:2d}: program {program:2d}, {bpm:5.1f} BPM, {n_truth:3d} notes, found {n_found:3d}, "
              f"matched {matched:3d}; spread dB: " + ", ".join(f"{k} {v:.2f}" for k, v in row.items()), flush=True)
    precision = total[0] / max(total[2], 1)
    recall = total[0] / max(total[1], 1)
    f = 2 * precision * recall / max(precision + recall, 1e-9)
    print(f"\nnote starts at ±20 ms over {args.clips} clips: precision {precision:.3f}, recall {recall:.3f}, "
          f"F-measure {f:.3f}")
    print("mean levelled per-note spread (first 100 ms of each true note):")
    for k, v in spreads.items():
        print(f"  {k:16s} {sum(v) / len(v):.2f} dB")
    if not args.keep:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
