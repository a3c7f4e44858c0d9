"""The measurement over track conditions: each clip rendered once per condition, levelled by every
route of one or two builds of stavel-render, and its figures summed per condition, build and route."""

import multiprocessing
import os
import shutil

from . import audio, figures
from .conditions import CONDITIONS, Clip
from .lines import STYLES, make_line, sounding_spans
from .midi import read_smf_note_ons, write_midi

ROUTES = ("realtime", "detect", "midi")


def route_args(route, clip, target):
    """The command line of a route, less the input and output."""
    common = ["--quiet", "--set", "target=" + target, "--format", "float"]
    if route == "realtime":
        return common + ["--realtime", "--set", "source=Audio", "--set", "segment=Notes"]
    if route == "detect":
        return common + ["--write-midi", clip.path("found.mid")]
    return common + ["--midi", clip.path("notes.mid"), "--set", "source=MIDI", "--set", "segment=Notes"]


def true_notes_midi(clip):
    """The true notes as the plug-in's note input: note-ons at the true starts (slide ends too)."""
    write_midi(clip.path("notes.mid"), sorted([(t, bytes([0x90, k, 100])) for t, k, _ in clip.truth] +
                                              [(t + 0.05, bytes([0x80, k, 0])) for t, k, _ in clip.truth]), clip.bpm)


def make_clip(condition, seed, settings):
    style = STYLES[CONDITIONS[condition].style]
    events, notes, bpm, program = make_line(seed, settings["seconds"], settings["lines"], style)
    folder = os.path.join(settings["folder"], f"{condition}-{seed}")
    os.makedirs(folder, exist_ok=True)
    delay = lambda k, v: audio.onset_delay(program, k, v, settings["probes"], settings["start"]) if v else 0.0
    truth = [(t + delay(k, v), k, case) for t, k, v, case in notes]
    clip = Clip(seed, os.path.join(folder, "clean.wav"), folder, events, truth, sounding_spans(events), bpm,
                settings["seconds"])
    write_midi(clip.path("line.mid"), events, bpm)
    audio.synthesize(clip.path("line.mid"), clip.wav)
    true_notes_midi(clip)
    return clip


def measure_route(render, route, clip, track, track_audio, gap_list, settings):
    out, report = clip.path(f"{route}.wav"), clip.path(f"{route}.csv")
    audio.run([render, *route_args(route, clip, settings["target"]), "--report-csv", report, track, out])
    parts = figures.read_parts(report)
    if route == "detect":
        found = [t for t, _ in read_smf_note_ons(clip.path("found.mid"))]
    else:
        found = [s / audio.RATE for s, _ in parts]
    levelled = audio.read_wav(out)
    over_gate = [s / audio.RATE for s, below in parts if not below]
    row = figures.start_counts([t for t, *_ in clip.truth], found)
    row["cases"] = figures.case_counts(clip.truth, found)
    row["levels"] = audio.note_levels_db(None, clip.truth, audio=levelled)
    row["spread"] = audio.spread_db(row["levels"])
    row["matched 50"] = figures.match_onsets([t for t, *_ in clip.truth], found, 0.050)[0]
    row["false"] = sum(figures.in_any(s, gap_list) for s in over_gate)
    row["end parts"] = figures.at_note_ends(over_gate, clip.truth, clip.spans)
    row["gap changes"] = figures.gap_changes_db(track_audio, levelled, gap_list)
    if route == "realtime":
        row["shift parts"], row["shift moved"] = shift_check(render, clip, track, parts, settings)
    return row


def shift_check(render, clip, track, parts, settings):
    """(part starts, of them those that moved with the shift) over the track shifted by each of
    --shifts frames of silence in front."""
    total = moved = 0
    for shift in settings["shifts"]:
        shifted, report = clip.path(f"shift{shift}.wav"), clip.path(f"shift{shift}.csv")
        audio.run(["sox", track, "-e", "floating-point", "-b", "32", shifted, "pad", f"{shift}s"])
        audio.run([render, *route_args("realtime", clip, settings["target"]), "--report-csv", report, shifted])
        total += len(parts)
        moved += figures.moved_with_shift(parts, figures.read_parts(report), shift)
    return total, moved


def measure_clip(task):
    """Figures of one clip under one condition, per build and route."""
    condition, seed, settings = task
    clip = make_clip(condition, seed, settings)
    track = clip.path("track.wav")
    CONDITIONS[condition].make(clip, track)
    track_audio = audio.read_wav(track)
    samples, channels = track_audio
    gap_list = figures.gaps(clip.truth, clip.spans, len(samples) / channels / audio.RATE)
    result = {"condition": condition, "seed": seed, "notes": len(clip.truth),
              "input spread": audio.spread_db(audio.note_levels_db(None, clip.truth, audio=track_audio)),
              "gap seconds": sum(b - a for a, b in gap_list), "builds": {}}
    for build, render in settings["renders"].items():
        routes = {route: measure_route(render, route, clip, track, track_audio, gap_list, settings) for route in ROUTES}
        found_spreads(routes)
        result["builds"][build] = routes
    if not settings["keep"]:
        shutil.rmtree(clip.folder)
    return result


def found_spreads(routes):
    """The real-time spread over the notes it found (±50 ms), beside the spread of the same notes
    levelled at the true notes: what is left once the misses are set aside."""
    realtime = routes["realtime"]
    found = [i is not None for i in realtime["matched 50"]]
    realtime["found spread"] = audio.spread_db(realtime["levels"], found)
    realtime["found spread at true"] = audio.spread_db(routes["midi"]["levels"], found)
    for row in routes.values():
        del row["levels"], row["matched 50"]


def run_all(conditions, seeds, settings, jobs, on_clip):
    """Measures every (condition, seed) with `jobs` processes; `on_clip` sees each result as it comes."""
    tasks = [(c, s, settings) for c in conditions for s in seeds]
    results = []
    with multiprocessing.Pool(jobs) as pool:
        for result in pool.imap_unordered(measure_clip, tasks):
            on_clip(result)
            results.append(result)
    return results


def summarise(results, builds):
    """{condition: {"input spread", "notes", build: {route: figures}}} over the clips."""
    summary = {}
    for condition in dict.fromkeys(r["condition"] for r in results):
        clips = [r for r in results if r["condition"] == condition]
        notes = sum(r["notes"] for r in clips)
        entry = {"input spread": sum(r["input spread"] for r in clips) / len(clips), "notes": notes,
                 "clips": len(clips)}
        for build in builds:
            entry[build] = {}
            for route in ROUTES:
                rows = [r["builds"][build][route] for r in clips]
                total = lambda key: sum(row[key] for row in rows)
                fig = {"spread": sum(row["spread"] for row in rows) / len(rows),
                       "false/100": 100.0 * total("false") / max(notes, 1),
                       "end/100": 100.0 * total("end parts") / max(notes, 1),
                       "gap dB": figures.median([c for row in rows for c in row["gap changes"]])}
                for tolerance in figures.TOLERANCES:
                    fig[f"F{round(tolerance * 1000)}"] = figures.f_measure(total(tolerance), total("true"),
                                                                           total("found"))
                fig["cases"] = {}
                for row in rows:
                    for case, (n, matched) in row["cases"].items():
                        fig["cases"][case] = [a + b for a, b in zip(fig["cases"].get(case, [0, 0]), (n, matched))]
                if route == "realtime":
                    for key in ("found spread", "found spread at true"):
                        fig[key] = sum(row[key] for row in rows) / len(rows)
                    fig["shift %"] = 100.0 * total("shift moved") / max(total("shift parts"), 1)
                entry[build][route] = fig
        summary[condition] = entry
    return summary
