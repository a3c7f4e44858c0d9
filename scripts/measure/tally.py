"""Note-start scores of the whole-file finder over many clips, broken down by how each note begins
and by GM program, and the true notes with one kind of the finder's errors at a time."""

import math

from .figures import match_onsets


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

