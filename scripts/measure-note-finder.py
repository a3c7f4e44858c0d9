#!/usr/bin/env python3
"""Measures how stavel-render finds notes and levels bass lines rendered by fluidsynth with a General
MIDI soundfont, as a bass player's DAW would see them: the plug-in's own real-time path (--realtime,
parts from Audio notes), the whole-file finder (--detect) and levelling at the true notes (--midi).

Needs the Debian packages fluidsynth, fluid-soundfont-gm and sox (apt-get install fluidsynth
fluid-soundfont-gm sox); they are for this measurement only, not for building or testing.

Two ways to run it.

Over track conditions (--condition NAME, repeatable, or all; --baseline-render; --quick): each clip
is rendered clean, made into a track as a real bass track carries it, and levelled by every route of
--render and, beside it, of --baseline-render; one table gives each figure of both and their ratio:

  scripts/measure-note-finder.py --quick --render build-m/tools/render/stavel-render \
      --baseline-render build-base/tools/render/stavel-render
  scripts/measure-note-finder.py --condition all --clips 12 --jobs 6 --render ... --baseline-render ...

  conditions: clean; drive (sox overdrive); compressor (sox compand, 4:1); reverb (sox reverb on
  staccato lines, so tails sit between notes); noise-hum (pink noise and 50 Hz hum with harmonics);
  kick (a GM kick on the beats, 15-25 dB under the bass); release (band-passed noise bursts 25-35
  dB under the notes at note ends, on staccato lines); fast (16ths at 170 BPM); ringing (notes of
  2-4 beats ringing out). Processed tracks keep the clean render's overall RMS; the true note
  starts are those of the clean notes.

  figures, per condition and route, over the clips:
    spread dB      the levelled per-note spread: per clip the population standard deviation of the
                   RMS level of each true note's first 100 ms, then the mean over the clips ("spread in"
                   is the same of the track before levelling);
    F ±20/±50 ms   part-start F-measure: --realtime and --midi from the part starts of
                   --report-csv, --detect from the notes of --write-midi;
    gap parts/100  parts over the gate (from --report-csv) starting where no note sounds, per 100
                   true notes. A gap runs from 30 ms after a note-off (and never within a note's
                   first 100 ms) to 20 ms before the next true start, and covers the rest before the
                   first note and after the last;
    end parts/100  parts over the gate starting from 10 ms before a note-off to 30 ms after it and
                   more than 50 ms from every true start, per 100 true notes: parts begun by a
                   note's release (string noise), too early for a gap to count;
    gap dB         the median, over the gaps of 30 ms or more with sound in them, of the gap's RMS
                   level in the levelled file minus at the input;
    shift kept %   --realtime only: the track shifted by a few sample counts (--shifts, 1..239):
                   the share of part starts that move with the shift (within 1 ms).
  The figures' own checks: cd scripts && python3 -m unittest measure.test_figures
  --by-case adds the --realtime recall at ±20 ms by how each note begins, and its spread over the
  notes it found (±50 ms) beside the same notes levelled at the true notes (the misses set aside);
  --figures FILE also writes the tables as Markdown with the command line.

The detailed report (no --condition): clean clips, with the whole-file finder's misses and false
starts broken down.

Clips from seed 1000 on (36 of them) and busy lines from seed 1100 on (--lines busy, 24 of them) are
the ones the finder was tuned on; clips from seed 2000 on were held back (measure them with
--first-seed 2000) and are reported apart.

Each clip is a bass line of our own (measure/lines.py), written as a MIDI file: 90-140 BPM, eighths
and sixteenths, legato, same-key repeats, octave jumps, rests, ghost notes 15-20 dB under the rest,
velocities varying about ±6 dB, and slides. The busy lines (--lines busy) choose ghost notes,
same-key repeats and slides far more often, so ghosts follow notes and other ghosts at the same
key: what is hardest to find. Three renders of each clip: `--detect`, `--midi` with the true notes,
and `--realtime`.

True note starts are where each note begins in the audio: the note-on plus the delay with which the
soundfont's note for that key and velocity begins when rendered alone: its attack, the first
millisecond within 20 dB of the note's loudest. Some of these sampled basses open with 20-45 ms of
finger or pick noise 25-40 dB under the note; --start "first sound" puts the start there instead
(within 40 dB), for comparison.

Figures of the detailed report, over all clips:
  - note-start precision, recall and F-measure at ±20 ms of the notes found (--write-midi), with
    the misses broken down by how the note begins (after a rest, same key, legato change, octave
    jump, ghost note, slide end) and the scores by GM program;
  - the levelled per-note spread as above. With --measure lufs a note's level is the leveller's own
    measure of a part instead (K-weighted, 10 ms blocks 20 dB under the loudest left out, so a short
    note before a rest is not judged by the silence after it); --gate leaves out the notes the
    leveller leaves alone (under its gate at the input), which keep the gain before them however
    well the notes are found;
  - with --breakdown, where the --detect spread comes from: the true notes levelled again with one
    kind of the finder's errors at a time (starts placed where found, misses found late or early,
    ghost notes missed, other notes missed, false starts added).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the measurement's modules in the tree
from measure import suite, table
from measure.audio import (ATTACK_DB, SOUNDFONT, MeasureError, note_levels_db, note_spread_db, onset_delay, run,
                           synthesize)
from measure.conditions import CONDITIONS
from measure.lines import LINE_WEIGHTS, make_line
from measure.midi import read_smf_note_ons, write_midi
from measure.tally import BREAKDOWN, Tally, error_variants

QUICK = {"clips": 3, "seconds": 12.0}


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


def detailed(args):
    """The whole-file finder's report on clean clips, beside the true notes and the real-time path."""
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
            synthesize(base + "-truth.mid", base + ".wav")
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
                run([args.render, "--quiet", *target, "--realtime", "--set", "segment=Notes", base + ".wav",
                     base + "-realtime.wav"])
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



def source_commit(render):
    """The commit of the tree a build in a CMake build folder was configured from, if it can be told."""
    folder = os.path.dirname(os.path.abspath(render))
    while folder != "/" and not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        folder = os.path.dirname(folder)
    try:
        with open(os.path.join(folder, "CMakeCache.txt")) as f:
            source = next(line.split("=", 1)[1].strip() for line in f if line.startswith("CMAKE_HOME_DIRECTORY"))
        git = lambda *a: subprocess.run(["git", "-C", source, *a], capture_output=True, text=True).stdout.strip()
        edited = git("status", "--porcelain", "--untracked-files=no", "--", "plugins", "tools")
        return (source + " at " + git("log", "-1", "--format=%h %s")[:72] +
                (", with uncommitted changes to plugins/ or tools/" if edited else ""))
    except (OSError, StopIteration):
        return "unknown tree"


def over_conditions(args):
    """Every chosen condition over the clips, for --render and --baseline-render, as one table."""
    names = list(CONDITIONS) if "all" in args.condition else list(dict.fromkeys(args.condition))
    renders = {"new": args.render}
    if args.baseline_render:
        renders["base"] = args.baseline_render
    folder = args.keep or tempfile.mkdtemp(prefix="stavel-conditions-")
    probes = args.probes or os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                                         "stavel-note-finder-probes")
    os.makedirs(probes, exist_ok=True)
    settings = {"seconds": args.seconds, "lines": args.lines, "start": args.start, "target": args.target,
                "folder": folder, "probes": probes, "renders": renders, "shifts": args.shifts,
                "keep": bool(args.keep)}
    seeds = range(args.first_seed, args.first_seed + args.clips)
    began = time.monotonic()
    try:
        results = suite.run_all(names, seeds, settings, args.jobs, print_clip)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    summary = suite.summarise(sorted(results, key=lambda r: (names.index(r["condition"]), r["seed"])), renders)
    report(args, summary, renders, time.monotonic() - began)


def print_clip(r):
    rows = r["builds"].items()
    print(f"{r['condition']:10s} seed {r['seed']}: {r['notes']:3d} notes; realtime F20 matched/true/found " +
          " | ".join(f"{b} {row['realtime'][0.02]}/{row['realtime']['true']}/{row['realtime']['found']}"
                     for b, row in rows), flush=True)


def report(args, summary, renders, elapsed):
    """The tables on standard output and, with --figures, as Markdown with the command line."""
    builds = list(renders)
    where = "; ".join(f"{b}: {path} ({source_commit(path)})" for b, path in renders.items())
    cells = " ".join(builds) + (" xratio (new / base)" if len(builds) == 2 else "")
    what = f"{args.clips} clips of {args.seconds:g} s per condition from seed {args.first_seed}"
    cases = "--realtime recall at ±20 ms by how the note begins (notes):"
    found = "--realtime spread over the notes it found (±50 ms), and of those notes levelled at the true notes:"
    print(f"\n{where}\ncells: {cells}; {what}, {elapsed:.0f} s\n")
    print(table.text_table(summary, builds))
    if args.by_case:
        print(f"\n{cases}\n" + table.aligned(*table.case_rows(summary, builds)))
        print(f"\n{found}\n" + table.aligned(*table.found_rows(summary, builds)))
    if not args.figures:
        return
    with open(args.figures, "w") as f:
        f.write(f"# Note finding and levelling under track conditions\n\n"
                f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {elapsed:.0f} s\n\n"
                f"    {' '.join(sys.argv)}\n\n{where}\n\nCells: {cells}; {what}.\n\n")
        f.write(table.markdown_table(summary, builds) + "\n")
        if args.by_case:
            f.write(f"\n{cases}\n\n" + table.markdown(*table.case_rows(summary, builds)) + "\n")
            f.write(f"\n{found}\n\n" + table.markdown(*table.found_rows(summary, builds)) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--render", default=os.path.join(top, "build/tools/render/stavel-render"))
    ap.add_argument("--baseline-render", help="a second stavel-render measured beside --render, with the ratios")
    ap.add_argument("--condition", action="append", default=[], choices=list(CONDITIONS) + ["all"],
                    help="a track condition to measure (repeatable), or all")
    ap.add_argument("--quick", action="store_true",
                    help=f"all conditions (unless chosen), {QUICK['clips']} clips of {QUICK['seconds']:g} s each")
    ap.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1),
                    help="clips measured at once (default: 6, or fewer cores)")
    ap.add_argument("--shifts", type=lambda s: [int(v) for v in s.split(",")], default=[1, 83, 239],
                    help="sample counts the real-time offset check shifts the track by (comma-separated)")
    ap.add_argument("--by-case", action="store_true",
                    help="also the --realtime recall by how each note begins (after rest, ghost note, ...) and "
                         "its spread over the notes it found")
    ap.add_argument("--figures", help="also write the conditions table as Markdown to this file")
    ap.add_argument("--probes", help="folder caching each soundfont note's onset delay "
                                         "(default: ~/.cache/stavel-note-finder-probes)")
    ap.add_argument("--clips", type=int, help="clips (per condition): default 12, with --quick 3")
    ap.add_argument("--first-seed", type=int, default=1000,
                    help="seed of the first clip; 1000.. are the tuning clips, 2000.. are held back")
    ap.add_argument("--seconds", type=float, help="length of a clip: default 20 s, with --quick 12 s")
    ap.add_argument("--lines", choices=sorted(LINE_WEIGHTS), default="plain",
                    help="how the bass lines are written: plain, or busy with ghost notes, repeats and slides")
    ap.add_argument("--keep", help="keep the clips and renders in this folder (the detailed report also reuses "
                                   "them: clips and renders of the true notes and the real-time path are made once)")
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
    ap.add_argument("--target", default="-22", help="Target for all renders (LUFS; the clips sit near -22)")
    args = ap.parse_args()
    for tool in ("fluidsynth", "sox"):
        if not shutil.which(tool):
            raise SystemExit("needs fluidsynth, fluid-soundfont-gm and sox: "
                             "apt-get install fluidsynth fluid-soundfont-gm sox")
    if not os.path.exists(SOUNDFONT):
        raise SystemExit(f"needs {SOUNDFONT}: apt-get install fluid-soundfont-gm")
    for render in filter(None, (args.render, args.baseline_render)):
        if not os.access(render, os.X_OK):
            raise SystemExit(f"no stavel-render at {render} (--render, --baseline-render)")
    by_conditions = args.condition or args.baseline_render or args.quick
    if args.quick and not args.condition:
        args.condition = ["all"]
    defaults = QUICK if args.quick else {"clips": 12, "seconds": 20.0}
    args.clips = args.clips or defaults["clips"]
    args.seconds = args.seconds or defaults["seconds"]
    try:
        if by_conditions:
            args.condition = args.condition or ["all"]
            over_conditions(args)
        else:
            detailed(args)
    except MeasureError as failure:
        raise SystemExit(str(failure))


if __name__ == "__main__":
    sys.exit(main())
