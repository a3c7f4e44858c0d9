"""Figures of one levelled render against the true notes: part-start scores, parts in the gaps
between notes, how the gaps' audio changes, and whether part starts follow a shift of the input."""

import csv
import math

from . import audio

TOLERANCES = (0.020, 0.050)
GAP_AFTER_END = 0.030  # a gap opens this long after a note-off ...
GAP_BEFORE_START = 0.020  # ... and closes this long before the next true start
NOTE_WINDOW = 0.100  # a note's first 100 ms (what the leveller measures) is never a gap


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


def read_parts(csv_path):
    """(start frame, below the gate) of every part in a --report-csv file."""
    with open(csv_path) as f:
        return [(int(row["start_frame"]), row["below_gate"] == "true") for row in csv.DictReader(f)]


def gaps(truth, spans, end):
    """Where no note sounds: from GAP_AFTER_END past a note-off (and past its first NOTE_WINDOW) to
    GAP_BEFORE_START before the next note begins, and the rest before the first note. Seconds."""
    starts = sorted(t for t, *_ in truth)
    busy = [(t - GAP_BEFORE_START, t + NOTE_WINDOW) for t in starts]
    busy += [(on - GAP_BEFORE_START, off + GAP_AFTER_END) for on, off in spans]
    free, cursor = [], 0.0
    for a, b in sorted(busy):
        if a > cursor:
            free.append((cursor, a))
        cursor = max(cursor, b)
    if cursor < end:
        free.append((cursor, end))
    return free


def in_any(t, intervals):
    return any(a <= t < b for a, b in intervals)


def at_note_ends(starts, truth, spans, far=0.050):
    """How many of the part starts (seconds) lie from 10 ms before a note-off to GAP_AFTER_END after
    it, more than `far` from every true start: parts begun by the release of a note (string or
    finger noise, a damped string), which a gap begins too late to count."""
    true_starts = [t for t, *_ in truth]
    return sum(any(off - 0.010 <= s <= off + GAP_AFTER_END for _, off in spans) and
               all(abs(s - t) > far for t in true_starts) for s in starts)


def gap_changes_db(input_audio, levelled_audio, gap_list, shortest=0.030):
    """Per gap of at least `shortest` with sound in it, its level in the levelled file minus at the
    input (dB)."""
    changes = []
    for a, b in gap_list:
        if b - a < shortest:
            continue
        first, frames = int(a * audio.RATE), int((b - a) * audio.RATE)
        before = audio.span_db(*input_audio, first, frames)
        after = audio.span_db(*levelled_audio, first, frames)
        if before is not None and after is not None and before > -100:
            changes.append(after - before)
    return changes


def start_counts(truth_starts, found):
    """{tolerance: matched} with the numbers of true and found starts."""
    counts = {"true": len(truth_starts), "found": len(found)}
    for tolerance in TOLERANCES:
        taken, _ = match_onsets(truth_starts, found, tolerance)
        counts[tolerance] = sum(i is not None for i in taken)
    return counts


def case_counts(truth, found, tolerance=0.020):
    """{how the note begins: [true notes, matched]} at the tolerance."""
    taken, _ = match_onsets([t for t, *_ in truth], found, tolerance)
    counts = {}
    for (_, _, case), i in zip(truth, taken):
        row = counts.setdefault(case, [0, 0])
        row[0] += 1
        row[1] += i is not None
    return counts


def moved_with_shift(parts, shifted_parts, shift, within=audio.RATE // 1000):
    """How many of the part starts reappear `shift` frames later (within 1 ms) in the shifted render."""
    later = sorted(s - shift for s, _ in shifted_parts)
    return sum(any(abs(p - q) <= within for q in later) for p, _ in parts)


def f_measure(matched, n_true, n_found):
    precision = matched / n_found if n_found else 0.0
    recall = matched / n_true if n_true else 0.0
    return 2 * precision * recall / (precision + recall) if precision + recall else 0.0


def median(values):
    if not values:
        return math.nan
    o = sorted(values)
    n = len(o)
    return o[n // 2] if n % 2 else 0.5 * (o[n // 2 - 1] + o[n // 2])
