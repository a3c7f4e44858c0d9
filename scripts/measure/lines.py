"""Bass lines of our own as MIDI events, with the true notes they hold.

A line is 90-140 BPM eighths and sixteenths, legato (each note-off on the next note-on), same-key
repeats, octave jumps, rests, ghost notes 15-20 dB under the rest, velocities varying about ±6 dB,
and slides (a pitch bend gliding over 60 ms; the note at the end of the slide begins where the
glide arrives). Programs cycle through the GM basses. A style changes the tempo, the note lengths
and the articulation (staccato: every note lets go before the next), leaving the rest as it is.
"""

import random
from dataclasses import dataclass

GM_BASSES = [33, 34, 35, 36, 37, 38, 39]  # finger, pick, fretless, slap 1/2, synth 1/2 (0-based 32..)

# How often each way a note begins is chosen: rest, same key, change, octave, ghost, slide. The
# "busy" lines are heavy with what is hardest to find: ghost notes (after a note or another ghost at
# the same key), same-key repeats and slides.
LINE_WEIGHTS = {"plain": [2, 2, 4, 1, 1, 1], "busy": [1, 3, 2, 1, 4, 2]}


@dataclass(frozen=True)
class Style:
    bpm: tuple = (90, 140)
    steps: tuple = (1, 2, 2, 2, 4)  # note lengths in sixteenths, chosen evenly
    staccato: tuple = None  # (shortest, longest) share of its length a note sounds; None: legato


STYLES = {
    "legato": Style(),
    "staccato": Style(staccato=(0.35, 0.65)),
    "fast": Style(bpm=(170, 170), steps=(1,)),
    "ringing": Style(steps=(8, 12, 16, 16)),
}


def make_line(seed, seconds, lines="plain", style=STYLES["legato"]):
    """Returns (midi events, true notes [(seconds, key, velocity or None, case)], bpm, program).
    The case is how the note begins: after rest, same key, legato change, octave jump, ghost note
    or slide end."""
    rng = random.Random(seed)
    bpm = rng.uniform(*style.bpm)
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
        steps = rng.choice(style.steps)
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
        if style.staccato:
            events.append((t - length * (1 - rng.uniform(*style.staccato)), bytes([0x80, held, 0])))
            held = None
            continue
        nxt_rest = rng.random() < 0.25
        if nxt_rest:
            events.append((t - length * rng.uniform(0.1, 0.5), bytes([0x80, held, 0])))
            held = None
    if held is not None:
        events.append((t, bytes([0x80, held, 0])))
    events.sort(key=lambda e: e[0])
    return events, truth, bpm, program


def sounding_spans(events):
    """(note-on, note-off) seconds of every note the events play on channel 1."""
    spans, open_at = [], {}
    for t, message in events:
        status = message[0]
        if status == 0x90 and message[2] > 0:
            open_at[message[1]] = t
        elif status == 0x80 or (status == 0x90 and message[2] == 0):
            if message[1] in open_at:
                spans.append((open_at.pop(message[1]), t))
    spans += [(t, t) for t in open_at.values()]
    return sorted(spans)


def kick_events(bpm, seconds):
    """A GM kick drum (key 36 on channel 10) on every beat, for bleed under the bass."""
    beat = 60.0 / bpm
    events = []
    t = 0.3
    while t < seconds - 0.5:
        events += [(t, bytes([0x99, 36, 110])), (t + 0.1, bytes([0x89, 36, 0]))]
        t += beat
    return events
