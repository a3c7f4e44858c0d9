#include "legato_changes.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

constexpr float run_tolerance = 0.5f;          // semitones around the run's mean
constexpr int run_min_hops = 6;                // 30 ms
constexpr int glide_run_hops = 12;             // a run shorter than 60 ms
constexpr float glide_run_drift = 0.4f;        // whose pitch moves this far (semitones) is part of a slide
constexpr float change_min = 0.7f;             // semitones between two runs for a legato change
constexpr float octave_error_tolerance = 0.6f; // semitones around 12 and 24
constexpr float on_the_way = 0.3f;             // semitones clear of both notes: a hop of the glide
constexpr int glide_min_hops = 2;              // hops on the way that make a change a slide
constexpr int slide_min_hops = 6;              // a slide glides for at least this long (30 ms)
constexpr int64_t glide_max_silent_hops = 8;   // or unpitched hops between the runs
constexpr int glide_flux_before_ms = 20, glide_flux_after_ms = 8;
constexpr int change_max_gap_ms = 200;  // a slide between the runs may take this long
constexpr float arrived_within = 0.12f; // semitones from the new run's mean (a chorus or vibrato keeps it wandering)
constexpr int64_t arrive_max_hops = 8;
constexpr int attack_covers_before_ms = 100; // an attack this close before a change is its note, settling late
constexpr int64_t settled_hops = 6;          // the new note's pitch: the mean of its latest hops
// A glide into a run: hops each moving the same way by at most glide_step_max (a leap is a new
// note or an octave error; one moving under glide_step_min either way is a pause), for at least
// this many hops and this far in all (semitones).
constexpr float glide_step_min = 0.05f, glide_step_max = 1.5f, glide_into_min = 1.0f;
constexpr int glide_into_min_hops = 3;
constexpr int glide_most_paused = 2;         // hops in a row
constexpr float glide_least_per_hop = 0.06f; // semitones: slower is a drift
constexpr int64_t glide_into_max_hops = 24;
constexpr float arrived_share = 0.04f; // of the glide: the estimate this near the note has arrived
constexpr int arrival_lead_frames = 4; // this long before the glide has (its window reaches past its label)

} // namespace

void LegatoChanges::reset() {
    in_run_ = have_previous_ = false;
    next_hop_ = 0;
}

int LegatoChanges::delay(const NoteTracks& tracks) const {
    return (glide_run_hops + 3) * pitch_hop_frames + tracks.hop_lag;
}

bool LegatoChanges::fits(const Run& run, float p) { return p >= 0.0f && std::fabs(p - run.mean()) <= run_tolerance; }

bool LegatoChanges::step(const NoteTracks& tracks, PitchChange& change) {
    const int64_t h = next_hop_;
    const float p = tracks.smoothed[h];
    if (!in_run_) {
        ++next_hop_;
        if (p < 0.0f) return false;
        current_ = {h, h, double(p), 1, false};
        in_run_ = true;
        return false;
    }
    int64_t taken = -1;
    if (fits(current_, p)) taken = h;
    else if (fits(current_, tracks.smoothed[h + 1])) taken = h + 1; // one stray hop is passed over
    if (taken < 0) {
        // The run ends; this hop is looked at again as the first of the next.
        const bool found = close(tracks, change);
        in_run_ = false;
        return found;
    }
    current_.sum += double(tracks.smoothed[taken]);
    ++current_.count;
    current_.last = taken;
    next_hop_ = taken + 1;
    // Long enough to be a note whatever follows: judged now, not when it ends.
    if (!current_.judged && current_.span() >= glide_run_hops) {
        current_.judged = true;
        return glided_into(tracks, current_, change) || (have_previous_ && judge(tracks, previous_, current_, change));
    }
    return false;
}

bool LegatoChanges::close(const NoteTracks& tracks, PitchChange& change) {
    const bool drifting = current_.span() < glide_run_hops &&
                          std::fabs(tracks.smoothed[current_.last] - tracks.smoothed[current_.first]) > glide_run_drift;
    if (current_.span() < run_min_hops || drifting) return false;
    const bool found = !current_.judged && (glided_into(tracks, current_, change) ||
                                            (have_previous_ && judge(tracks, previous_, current_, change)));
    previous_ = current_;
    have_previous_ = true;
    return found;
}

float LegatoChanges::settled_mean(const NoteTracks& tracks, const Run& run) {
    double sum = 0.0;
    int count = 0;
    for (int64_t h = std::max(run.first, run.last - settled_hops + 1); h <= run.last; ++h)
        if (tracks.smoothed[h] >= 0.0f) {
            sum += double(tracks.smoothed[h]);
            ++count;
        }
    return count > 0 ? float(sum / count) : run.mean();
}

bool LegatoChanges::judge(const NoteTracks& tracks, const Run& before, const Run& after, PitchChange& change) const {
    // The new note's pitch where it has settled: the mean of its latest hops, not of the first,
    // which may still be gliding in.
    const float before_mean = before.mean(), after_mean = settled_mean(tracks, after);
    const float step = std::fabs(after_mean - before_mean);
    if (step < change_min || std::lround(after_mean) == std::lround(before_mean)) return false;
    const bool octave_apart =
        std::fabs(step - 12.0f) < octave_error_tolerance || std::fabs(step - 24.0f) < octave_error_tolerance;
    // At the end of a slide the run begins while the pitch is still gliding in: the note begins
    // where it has arrived.
    const int64_t arrive = arrival(tracks, after, after_mean);
    const int64_t t = tracks.hop_frame(arrive), last_before = tracks.hop_frame(before.last);
    if (t - last_before > change_max_gap_ms) return false;
    // A slide shows as hops on the way from one note to the other, or as a stretch YIN cannot follow.
    int on_the_way_hops = 0;
    bool track_unbroken = true; // every hop between the two runs reads a pitch on the way
    for (int64_t h = before.last + 1; h < arrive; ++h) {
        const float p = tracks.pitch[h];
        const bool way = p >= 0.0f && std::fabs(p - before_mean) > on_the_way &&
                         std::fabs(p - after_mean) > on_the_way && (p - before_mean) * (p - after_mean) < 0.0f;
        on_the_way_hops += way;
        if (h < after.first && !way) track_unbroken = false;
    }
    const bool unpitched_way = after.first - before.last > glide_max_silent_hops;
    // A pitch track jumping by an octave on one note is the estimator's octave error; a played
    // octave jump comes with an attack. A slide by an octave reads pitches on the way.
    if (octave_apart && on_the_way_hops < glide_min_hops) return false;
    change.glided = on_the_way_hops >= glide_min_hops || unpitched_way;
    change.glide_from = last_before - glide_flux_before_ms;
    change.glide_to = t - glide_flux_after_ms;
    change.explained_from = t - attack_covers_before_ms;
    change.slide_end = false;
    change.settled = t;
    // Without a glide (a hammer-on, a pull-off, or a new note fading in over the old one's release,
    // which YIN reads for a few hops as neither note) the new voice began about where the old
    // note's pitch was last read.
    const bool slides = on_the_way_hops >= slide_min_hops || unpitched_way || (on_the_way_hops > 0 && track_unbroken);
    change.begun = slides ? t : std::min(t, last_before + pitch_hop_frames / 2);
    return true;
}

// The first of two hops within `arrived_within` of the run's mean, at most `arrive_max_hops` in.
int64_t LegatoChanges::arrival(const NoteTracks& tracks, const Run& run, float mean) {
    const auto settled = [&](int64_t h) { return std::fabs(tracks.pitch[h] - mean) <= arrived_within; };
    int64_t arrive = run.first;
    while (arrive < std::min(run.last, run.first + arrive_max_hops) && !(settled(arrive) && settled(arrive + 1)))
        ++arrive;
    return arrive;
}

// The pitch estimate nears the new note smoothly over its window: the glide arrived about where
// it comes within a small share of the glide of the note, between the hops on either side.
int64_t LegatoChanges::arrived_frame(const NoteTracks& tracks, int64_t arrive, float mean, float span) {
    const float near = arrived_share * span;
    int64_t h = arrive;
    while (h < arrive + arrive_max_hops && std::fabs(tracks.pitch[h] - mean) > near) ++h;
    const float before = std::fabs(tracks.pitch[h - 1] - mean), at = std::fabs(tracks.pitch[h] - mean);
    const float share = before > at ? std::clamp((before - near) / (before - at), 0.0f, 1.0f) : 1.0f;
    return tracks.hop_frame(h - 1) + std::lround(share * float(pitch_hop_frames)) + arrival_lead_frames;
}

// The hops before the run's arrival moving steadily towards it, a semitone or more in all: the
// note begins where the glide arrives. An attack before the glide began is the note slid from.
bool LegatoChanges::glided_into(const NoteTracks& tracks, const Run& after, PitchChange& change) const {
    const float after_mean = settled_mean(tracks, after);
    const int64_t arrive = arrival(tracks, after, after_mean);
    // The estimate climbs a glide in uneven steps: a hop or two that hardly move are passed over.
    int64_t from = arrive;
    int paused = 0;
    while (from > arrive - glide_into_max_hops) {
        const float p = tracks.pitch[from - 1], next = tracks.pitch[from];
        if (p < 0.0f || next < 0.0f) break;
        const float step = (next - p) * (after_mean > p ? 1.0f : -1.0f);
        const bool pause = step > -glide_step_min && step < glide_step_min;
        if ((pause && paused == glide_most_paused) || (!pause && (step < 0.0f || step > glide_step_max))) break;
        paused = pause ? paused + 1 : 0;
        --from;
    }
    const float span = std::fabs(after_mean - tracks.pitch[from]);
    if (arrive - from < glide_into_min_hops || span < glide_into_min ||
        span < glide_least_per_hop * float(arrive - from) || std::fabs(span - 12.0f) < octave_error_tolerance ||
        std::fabs(span - 24.0f) < octave_error_tolerance)
        return false;
    const int64_t t = arrived_frame(tracks, arrive, after_mean, span), began = tracks.hop_frame(from);
    // Flux in the glide is the slide only where it glides from a held note: where the estimate
    // only seems to glide (a re-pluck at the key it returns to), that flux is the note.
    change.slide_end = true;
    change.glided = have_previous_ && previous_.last >= from - 2 && fits(previous_, tracks.pitch[from]);
    change.glide_from = began - glide_flux_before_ms;
    change.glide_to = t; // the spectrum keeps changing until the pitch has arrived
    change.explained_from = began;
    change.settled = change.begun = t;
    return true;
}

} // namespace dsp
