#include "note_finder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <aubio/aubio.h>

#include "dsp/level_db.h"
#include "dsp/yin.h"

namespace stavel::notes {

namespace {

// Feature bands and windows (see the header).
constexpr double pluck_hz = 2000.0;
constexpr double body_hz = 300.0;
constexpr double analysis_hz = 6000.0;
constexpr int pluck_window_ms = 2, body_window_ms = 4, whole_window_ms = 16;
constexpr float pluck_rise_db = 6.0f, body_rise_db = 5.0f, whole_rise_db = 3.0f, weak_rise_db = 2.0f;
constexpr int rise_history_ms = 30;    // the rise is measured from the highest level of this long before (a period)
constexpr int rise_settle_ms = 5;      // and must be complete within the band's window plus this
constexpr float rise_fraction = 0.25f; // the attack is recognised a quarter of the way up (in dB)
constexpr int backtrack_ms = 40;       // and followed back down while the level keeps falling
constexpr float backtrack_tolerance_db = 0.0f;
constexpr int attack_merge_ms = 25;

// The spectral flux (see the header).
constexpr uint32_t spectrum_window = 256, spectrum_hop = 32;    // decimated samples: 43 ms and 5.3 ms
constexpr uint32_t flux_lag_first = 2, flux_lag_last = 5;       // hops: 11..27 ms before
constexpr float spectrum_range = 1e-6f;                         // 60 dB under the peak follower
constexpr float peak_follower_fall = 0.999f;                    // power, per hop: about 0.8 dB a second
constexpr int64_t peak_half_hops = 2, threshold_half_hops = 20; // ±11 ms, ±107 ms
constexpr double threshold_ratio = 1.5, threshold_add = 0.1;    // dB per bin
constexpr double flux_lead_ms = 6.0;                            // a flux peak comes this much before the attack
constexpr int snap_before_ms = 20, snap_after_ms = 12;
constexpr int follow_ms = 70;         // a weaker peak this soon after an attack is the same note
constexpr int local_window_ms = 1500; // an attack reaches within 28 dB of the loudest within ±1.5 s
constexpr float local_under_loud_db = 28.0f;
constexpr float out_of_quiet_db = 20.0f; // unless it rises this far over the lowest level of
constexpr int out_of_quiet_ms = 30;      // this long before it: a note out of a rest, not a tail

constexpr float pitch_min_hz = 35.0f, pitch_max_hz = 420.0f;
constexpr float run_tolerance = 0.5f;            // semitones around the run's mean
constexpr int run_min_hops = 6;                  // 30 ms
constexpr float change_min = 0.7f;               // semitones between two runs for a legato change
constexpr float octave_error_tolerance = 0.6f;   // semitones around 12 and 24
constexpr int glide_run_hops = 12;               // a run shorter than 60 ms
constexpr float glide_run_drift = 0.4f;          // whose pitch moves this far (semitones) is part of a slide
constexpr float on_the_way = 0.3f;               // semitones clear of both notes: a hop of the glide
constexpr int glide_min_hops = 2;                // hops on the way that make a change a slide
constexpr int slide_min_hops = 6;                // a slide glides for at least this long (30 ms)
constexpr std::size_t glide_max_silent_hops = 8; // or unpitched hops between the runs
constexpr int glide_flux_before_ms = 20, glide_flux_after_ms = 8;
constexpr int glide_before_ms = 20, glide_after_ms = 5; // a flux peak's attack where the pitch glides
constexpr float glide_step_min = 0.05f, glide_step_max = 1.5f, glide_span = 0.4f; // semitones
constexpr int change_max_gap_ms = 200;  // a slide between the runs may take this long
constexpr float arrived_within = 0.12f; // semitones from the new run's mean (a chorus or vibrato keeps it wandering)
constexpr std::size_t arrive_max_hops = 8;
constexpr int attack_covers_ms = 35, attack_covers_before_ms = 100;

constexpr double floor_percentile = 0.05, loud_percentile = 0.97;
constexpr float steady_range_db = 10.0f; // a file whose level stays within this range has no notes
constexpr float gate_over_floor_db = 12.0f, gate_under_loud_db = 30.0f, gate_min_db = -70.0f;
constexpr float band_under_loud_db = 45.0f;
constexpr int min_spacing_ms = 40;
constexpr float noise_under_db = 20.0f; // finger or pick noise this far under the attack it leads into
constexpr int check_ms = 100;           // a start must lead to a pitched note in this time
constexpr int gate_check_ms = 30;       // and over the gate in this time
constexpr int min_pitched_hops = 2;
constexpr float release_db = 30.0f; // a note ends this far under its peak
constexpr int key_ms = 150;

// A re-pluck the sampler plays by cutting the ringing note: the level falls abruptly and holds.
constexpr int cut_window_ms = 32; // its level: over a longer period than the lowest note's (35 Hz: 29 ms)
constexpr int cut_steady_ms = 30; // the level holds within cut_steady_db for this long,
constexpr float cut_steady_db = 4.5f;
constexpr int cut_fall_ms = 60; // falls by cut_fall_db within this time,
constexpr float cut_fall_db = 8.0f;
constexpr float cut_most_db = 30.0f; // to a level at most this far under (no note's release into a rest)
constexpr int cut_settle_ms = 110;   // and settles within this time:
constexpr int cut_hold_ms = 20;      // falls no further than cut_hold_db over this long
constexpr float cut_hold_db = 1.0f;
constexpr float cut_rise_db = 3.0f;    // and rises no more than this (that would be a new attack)
constexpr float cut_top_db = 1.0f;     // the note begins where the level has fallen this far
constexpr int cut_after_start_ms = 80; // a fall this soon after a start is that note's own decay
// A synth's re-played note instead: the old voice released, the new one fading in, the level dips.
constexpr int dip_ms = 60;          // the level is back up within this long after the fall begins,
constexpr int dip_least_ms = 10;    // after staying down at least this long (a shorter one is a flicker),
constexpr float dip_rise_db = 8.0f; // risen this far over the lowest of the dip,
constexpr int dip_leap_ms = 3;      // a new voice leaping out of the dip does so within this long
constexpr float dip_over_db = 3.0f; // to no more than this over the level before (louder: an attack)

// A re-pluck at the key already sounding: the string's vibration starts afresh, so the waveform stops
// repeating itself from one period to the next, though the level and spectrum hardly change.
constexpr float restart_steady = 0.06f;      // change over a period, relative to the energy: a ringing note
constexpr int restart_steady_ms = 20;        // held for this long before
constexpr float restart_break = 0.12f;       // a fresh vibration
constexpr int restart_rise_ms = 12;          // reached within this time
constexpr int restart_holds_ms = 40;         // the level over this long after
constexpr float restart_fade_db = 6.0f;      // comes back to within this of the level at the restart
constexpr int restart_repeats_ms = 60;       // within this long it repeats itself again:
constexpr float restart_again = 0.06f;       // changes no more than this over a period,
constexpr float restart_same_period = 0.03f; // at the period before (within this fraction) or an octave away
constexpr int restart_confirms_ms = 15;      // an attack this close to a restart is a new pluck
constexpr int restart_apart_ms = 30;         // another start this close before is the same note,
constexpr int restart_lead_ms = 50;          // and one this close after is a note whose finger noise this is

constexpr double tiny_power = 1e-12; // -120 dB: the floor of every level

float to_db(double power) { return float(10.0 * std::log10(power + tiny_power)); }

// Trailing mean over `window` frames (fewer at the start of the file), in dB.
std::vector<float> trailing_levels(const std::vector<float>& power, int window) {
    std::vector<float> out(power.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        sum += double(power[k]);
        if (k >= std::size_t(window)) sum -= double(power[k - window]);
        out[k] = to_db(std::max(sum, 0.0) / double(std::min(k + 1, std::size_t(window))));
    }
    return out;
}

// The highest and the lowest of the levels over frames from..to-1 (-120 and 120 dB over none).
float loudest(const std::vector<float>& level, int64_t from, int64_t to) {
    float peak = -120.0f;
    for (int64_t k = from; k < to; ++k) peak = std::max(peak, level[k]);
    return peak;
}
float quietest(const std::vector<float>& level, int64_t from, int64_t to) {
    float low = 120.0f;
    for (int64_t k = from; k < to; ++k) low = std::min(low, level[k]);
    return low;
}

// The noise floor and the loud level of a track: its floor_percentile and loud_percentile.
struct Range {
    float floor = -120.0f, loud = -120.0f;
};
Range level_range(std::vector<float> values) {
    if (values.empty()) return {};
    const auto at = [&](double fraction) {
        const auto nth = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
        std::nth_element(values.begin(), nth, values.end());
        return *nth;
    };
    Range r;
    r.floor = at(floor_percentile);
    r.loud = at(loud_percentile);
    return r;
}

struct Attack {
    int64_t frame;        // 1 ms frames
    float strength;       // dB: the rise of a level, or the flux per bin
    bool backed = false;  // a flux peak placed at a rise of the level
    bool dropped = false; // a slide's flux, not a note
};

// Highest or lowest level over the frames k + from .. k + to around every frame k (from <= 0),
// frames before the file counting as `before` and after it as `after`. Three passes with no
// search (van Herk / Gil-Werman: running extremes backward and forward within blocks of the
// window's width, two of which cover any window). The buffer is kept from call to call: a track
// holds an hour of 1 ms frames.
class SlidingExtremes {
public:
    void max(const std::vector<float>& level, int64_t from, int64_t to, float before, float after,
             std::vector<float>& out) {
        run(level, from, to, before, after, out, [](float a, float b) { return std::max(a, b); });
    }
    void min(const std::vector<float>& level, int64_t from, int64_t to, float before, float after,
             std::vector<float>& out) {
        run(level, from, to, before, after, out, [](float a, float b) { return std::min(a, b); });
    }

private:
    template <class Pick>
    void run(const std::vector<float>& level, int64_t from, int64_t to, float before, float after,
             std::vector<float>& out, Pick pick) {
        const auto n = int64_t(level.size());
        const int64_t width = to - from + 1, lead = -from, total = n + width - 1;
        const auto at = [&](int64_t i) {
            return i < lead ? before : i - lead < n ? level[std::size_t(i - lead)] : after;
        };
        backward_.resize(std::size_t(total));
        for (int64_t i = total - 1, pos = (total - 1) % width; i >= 0; --i, pos = pos == 0 ? width - 1 : pos - 1)
            backward_[i] = pos == width - 1 || i == total - 1 ? at(i) : pick(backward_[i + 1], at(i));
        out.resize(level.size());
        float forward = 0.0f;
        for (int64_t i = 0, pos = 0; i < total; ++i, pos = pos + 1 == width ? 0 : pos + 1) {
            forward = pos == 0 ? at(i) : pick(forward, at(i));
            if (i >= width - 1) out[i - width + 1] = pick(backward_[i - width + 1], forward);
        }
    }
    std::vector<float> backward_;
};

// Highest level of the `history` frames before each frame (before the file: its first level, so
// that a steady sound from the first frame on is no attack), and highest level of the frame and
// the `ahead` frames after it. The highest, not the lowest, level before: a low note's upper band
// flickers with every period, and a new note must rise above all of it.
void running_extremes(const std::vector<float>& level, int history, int ahead, SlidingExtremes& windows,
                      std::vector<float>& high_before, std::vector<float>& high_ahead) {
    if (level.empty()) return;
    windows.max(level, -history, -1, level[0], level[0], high_before);
    windows.max(level, 0, ahead, -120.0f, -120.0f, high_ahead);
}

// Rises of at least `rise_db` that reach `least_db`, each placed at the frame a quarter of the way
// up, from the highest levels before and ahead of each frame (running_extremes over the band's
// window plus rise_settle_ms ahead).
std::vector<Attack> find_rises(const std::vector<float>& level, const std::vector<float>& before,
                               const std::vector<float>& high, int window_ms, float rise_db, float least_db) {
    const int ahead = window_ms + rise_settle_ms;
    std::vector<Attack> out;
    const auto n = int64_t(level.size());
    for (int64_t k = 0; k < n; ++k) {
        const float rise = high[k] - before[k];
        if (rise < rise_db || high[k] < least_db) continue;
        const float mark = before[k] + rise_fraction * rise;
        int64_t j = k;
        while (j < n - 1 && j < k + ahead && level[j] < mark) ++j;
        const int64_t crossed = j;
        // Back down the rise to where it began: a sampled or fingered note often opens with a
        // quiet noise some tens of ms before its attack.
        if (window_ms < whole_window_ms) // the whole band's long window would walk into the note before
            while (j > 0 && j > crossed - backtrack_ms && level[j - 1] < level[j] + backtrack_tolerance_db) --j;
        out.push_back({j, rise});
        j = crossed;
        k = std::max(j, k) + std::max(ahead, rise_history_ms); // one attack per rise
    }
    return out;
}

// Attacks of several bands as one list: those within attack_merge_ms of the first of a group are
// one attack at the group's earliest frame.
std::vector<Attack> merge_attacks(std::vector<Attack> all) {
    std::sort(all.begin(), all.end(), [](const Attack& a, const Attack& b) { return a.frame < b.frame; });
    std::vector<Attack> out;
    for (const Attack& a : all) {
        if (!out.empty() && a.frame - out.back().frame <= attack_merge_ms) {
            out.back().strength = std::max(out.back().strength, a.strength);
            continue;
        }
        out.push_back(a);
    }
    return out;
}

// Attacks from the spectral flux: its peaks (the highest within ±11 ms) that stand
// `threshold_add` over `threshold_ratio` times its mean over ±107 ms. A peak comes a little before
// the attack it hears (the new sound enters the window's leading half first); where a level rises
// close by it is placed at the rise, else `flux_lead_ms` after itself. A weaker peak within
// `follow_ms` after an attack is the same note developing (a synth's filter opening, a sample's
// second transient), unless the level has died away in between and rises out of that quiet again:
// a note released and a new one begun. A peak with no rise close by where the pitch glides is a
// bend or a slide of the sounding note, no attack: it neither starts a note nor hides one after it.
template <class FrameOf, class Gliding>
std::vector<Attack> flux_attacks(const std::vector<float>& flux, FrameOf frame_of, const std::vector<Attack>& rises,
                                 const std::vector<float>& whole, double frames_per_ms, int64_t frames_1ms,
                                 Gliding gliding) {
    const auto n = int64_t(flux.size());
    std::vector<double> prefix(flux.size() + 1, 0.0);
    for (int64_t h = 0; h < n; ++h) prefix[h + 1] = prefix[h] + double(flux[h]);
    std::vector<Attack> out;
    for (int64_t h = 0; h < n; ++h) {
        const float v = flux[h];
        bool top = true;
        for (int64_t j = std::max<int64_t>(0, h - peak_half_hops); top && j <= std::min(n - 1, h + peak_half_hops); ++j)
            top = flux[j] < v || (flux[j] == v && j >= h); // the first of equal values
        if (!top) continue;
        const int64_t lo = std::max<int64_t>(0, h - threshold_half_hops), hi = std::min(n, h + threshold_half_hops + 1);
        if (double(v) < threshold_ratio * (prefix[hi] - prefix[lo]) / double(hi - lo) + threshold_add) continue;
        const auto frame = int64_t(std::lround(frame_of(std::size_t(h)) + flux_lead_ms * frames_per_ms));
        Attack a{std::clamp<int64_t>(frame, 0, frames_1ms - 1), v};
        const Attack* rise = nullptr;
        for (auto it = std::lower_bound(rises.begin(), rises.end(), a.frame - snap_before_ms,
                                        [](const Attack&r, int64_t f) { return r.frame < f; });
             it != rises.end() && it->frame <= a.frame + snap_after_ms; ++it)
            if (!rise || std::llabs(it->frame - a.frame) < std::llabs(rise->frame - a.frame)) rise = &*it;
        if (rise) {
            a.frame = rise->frame;
            a.backed = true;
        } else if (gliding(a.frame)) {
            continue;
        }
        if (!out.empty() && a.frame - out.back().frame < follow_ms && a.strength < out.back().strength) {
            const float quiet = quietest(whole, out.back().frame, a.frame);
            const float peak = loudest(whole, a.frame, std::min(frames_1ms, a.frame + out_of_quiet_ms));
            if (peak - quiet < out_of_quiet_db) continue;
        }
        out.push_back(a);
    }
    return out;
}

// Where the level falls abruptly from a steady level to a new one that holds, over the gate: a
// sampler cutting a ringing note for a quieter one at the same key. The note begins where the
// fall begins (`voice`); `settled` is where the new level holds.
struct Cut {
    int64_t begin, settled;
    bool dip;      // a synth's: fallen far under both notes for a moment
    int64_t voice; // where the new note begins
};
// Where the level, fallen from `steady` at `begin`, is back up out of a short dip: dip_rise_db
// over its lowest within dip_ms of the fall, over the gate and not much over the level before.
// The new voice began with the fall when it climbs out of the dip slowly (fading in under the
// released one); when it leaps out (dip_rise_db within dip_leap_ms) it began there, after the old
// voice had died away. nullopt if the level does not come back so.
struct DipEnd {
    int64_t end, voice;
};
std::optional<DipEnd> dip_end(const std::vector<float>& level, int64_t begin, int64_t fallen, float steady,
                              float gate) {
    const int64_t last = std::min(int64_t(level.size()) - 1, begin + dip_ms);
    int64_t lowest = fallen;
    for (int64_t j = fallen; j <= last; ++j) {
        if (level[j] < level[lowest]) lowest = j;
        if (level[j] < level[lowest] + dip_rise_db || level[j] < gate) continue;
        if (j - fallen < dip_least_ms) return std::nullopt;
        const int64_t stop = std::min(int64_t(level.size()), j + cut_hold_ms);
        for (int64_t h = j; h < stop; ++h)
            if (level[h] > steady + dip_over_db) return std::nullopt;
        const int64_t leap = std::min(int64_t(level.size()) - 1, lowest + dip_leap_ms);
        return DipEnd{j, level[leap] >= level[lowest] + dip_rise_db ? lowest + 1 : begin};
    }
    return std::nullopt;
}

std::vector<Cut> find_cuts(const std::vector<float>& level, float gate, SlidingExtremes& windows) {
    const auto n = int64_t(level.size());
    if (n == 0) return {};
    std::vector<float> high_before, low_before, low_ahead, low_next;
    windows.max(level, -cut_steady_ms, 0, level[0], -120.0f, high_before);
    windows.min(level, -cut_steady_ms, 0, level[0], 120.0f, low_before);
    windows.min(level, 0, cut_fall_ms, level[0], 120.0f, low_ahead);
    windows.min(level, 0, cut_hold_ms, level[0], 120.0f, low_next);
    std::vector<Cut> out;
    for (int64_t k = cut_steady_ms; k + cut_settle_ms + cut_hold_ms < n; ++k) {
        // The steady level before: the lowest of its flicker.
        const float steady = low_before[k];
        if (steady < gate + cut_fall_db || low_ahead[k] > steady - cut_fall_db ||
            high_before[k] - steady > cut_steady_db)
            continue;
        int64_t fallen = k;
        while (level[fallen] > steady - cut_fall_db) ++fallen;
        int64_t begin = fallen;
        while (begin > k && level[begin - 1] < steady - cut_top_db) --begin;
        int64_t settled = fallen;
        while (settled < k + cut_settle_ms && low_next[settled] < level[settled] - cut_hold_db) ++settled;
        bool holds = settled < k + cut_settle_ms && level[settled] >= std::max(gate, steady - cut_most_db);
        for (int64_t j = settled; holds && j <= settled + cut_hold_ms; ++j)
            holds = level[j] <= level[settled] + cut_rise_db;
        int64_t voice = begin;
        if (!holds) {
            const auto dip = dip_end(level, begin, fallen, steady, gate);
            if (!dip) continue;
            settled = dip->end;
            voice = dip->voice;
        }
        out.push_back({begin, settled + cut_hold_ms, !holds, voice});
        k = settled + cut_hold_ms;
    }
    return out;
}

// The cuts of the whole band's level, which resolves a synth's dip, and of its level over a longer
// window, which holds steady over a low note's period: those of the second list that lie within
// cut_settle_ms of none of the first are added, in time order.
std::vector<Cut> both_cuts(std::vector<Cut> cuts, const std::vector<Cut>& steadier) {
    const std::size_t first = cuts.size();
    for (const Cut& c : steadier) {
        const auto it = std::lower_bound(cuts.begin(), cuts.begin() + std::ptrdiff_t(first), c.begin - cut_settle_ms,
                                         [](const Cut& a, int64_t f) { return a.begin < f; });
        if (it == cuts.begin() + std::ptrdiff_t(first) || it->begin > c.begin + cut_settle_ms) cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.begin < b.begin; });
    return cuts;
}

// Frames where a sounding note's vibration starts afresh: the change over a period, steady for
// restart_steady_ms, jumps to restart_break within restart_rise_ms, over the gate. Each is placed
// where the change first leaves its steady level.
std::vector<int64_t> find_restarts(const std::vector<float>& change, const std::vector<uint16_t>& lag,
                                   const std::vector<float>& whole, float gate) {
    std::vector<int64_t> out;
    const auto n = int64_t(change.size());
    for (int64_t k = restart_steady_ms + restart_rise_ms; k + restart_holds_ms < n; ++k) {
        if (change[k] < restart_break || whole[k] < gate) continue;
        // Steady over the same period before: a pitch estimate jumping to another period is no restart.
        bool steady = true;
        for (int64_t j = k - restart_rise_ms - restart_steady_ms; steady && j < k - restart_rise_ms; ++j)
            steady = change[j] >= 0.0f && change[j] <= restart_steady && lag[j] == lag[k];
        if (!steady) continue;
        int64_t begin = k - restart_rise_ms;
        while (change[begin] <= restart_steady) ++begin;
        // A new vibration brings energy; a note dying away into its release changes too, but fades.
        const float after = loudest(whole, begin + restart_holds_ms / 4, begin + restart_holds_ms + 1);
        if (after < whole[begin] - restart_fade_db) continue;
        // The new vibration repeats itself again soon, at the same key (or an octave up, which the
        // period before still fits, or down); a fading or gliding one keeps changing.
        const auto same_period = [&](int64_t j) {
            const float ratio = float(lag[j]) / float(lag[k]);
            for (const float octave : {1.0f, 0.5f, 2.0f})
                if (std::fabs(ratio - octave) <= restart_same_period * octave) return true;
            return false;
        };
        bool repeats = false;
        for (int64_t j = k + 1; !repeats && j <= begin + restart_repeats_ms && j < n; ++j)
            repeats = change[j] >= 0.0f && change[j] < restart_again && same_period(j);
        if (!repeats) continue;
        out.push_back(begin);
        k += restart_steady_ms;
    }
    return out;
}

struct PitchRun {
    std::size_t first, last; // hops
    float mean;
};

std::vector<float> median3(const std::vector<float>& p) {
    std::vector<float> out(p.size(), -1.0f);
    for (std::size_t h = 0; h < p.size(); ++h) {
        if (p[h] < 0.0f) continue;
        // With both neighbours pitched, the median of three; else the hop's own pitch.
        const bool both = h > 0 && h + 1 < p.size() && p[h - 1] >= 0.0f && p[h + 1] >= 0.0f;
        out[h] = both ? std::max(std::min(p[h - 1], p[h]), std::min(std::max(p[h - 1], p[h]), p[h + 1])) : p[h];
    }
    return out;
}

// Stretches of the pitch track that hold one note; one stray hop inside a run is passed over.
std::vector<PitchRun> pitch_runs(const std::vector<float>& p) {
    std::vector<PitchRun> runs;
    std::size_t h = 0;
    while (h < p.size()) {
        if (p[h] < 0.0f) {
            ++h;
            continue;
        }
        PitchRun run{h, h, p[h]};
        double sum = double(p[h]);
        int count = 1;
        std::size_t next = h + 1;
        while (next < p.size()) {
            if (p[next] >= 0.0f && std::fabs(p[next] - run.mean) <= run_tolerance) {
            } else if (next + 1 < p.size() && p[next + 1] >= 0.0f &&
                       std::fabs(p[next + 1] - run.mean) <= run_tolerance) {
                ++next; // one stray hop
            } else {
                break;
            }
            sum += double(p[next]);
            ++count;
            run.last = next;
            run.mean = float(sum / count);
            ++next;
        }
        // A short run that keeps drifting is a stretch of a slide, not a note.
        const bool drifting =
            int(run.last - run.first + 1) < glide_run_hops && std::fabs(p[run.last] - p[run.first]) > glide_run_drift;
        if (int(run.last - run.first + 1) >= run_min_hops && !drifting) runs.push_back(run);
        h = run.last + 1;
    }
    return runs;
}

} // namespace

// The short-time spectrum of the decimated signal (a Hann window, aubio's FFT) and its flux: how
// far, in dB averaged over the bins, each bin has risen above the loudest of itself and its two
// neighbours over the hops `flux_lag_first`..`flux_lag_last` before. Taking the loudest of several
// hops and bins keeps a low note, whose spectrum flickers with its period, and vibrato out of the
// flux. Levels are floored `spectrum_range` under a slow peak follower, so noise far under the
// music adds nothing.
struct NoteFinder::Spectrum {
    static constexpr uint32_t bins = spectrum_window / 2 + 1;
    aubio_fft_t* fft = new_aubio_fft(spectrum_window);
    fvec_t* frame = new_fvec(spectrum_window);
    fvec_t* complex = new_fvec(spectrum_window);
    std::vector<float> hann = std::vector<float>(spectrum_window), ring = std::vector<float>(spectrum_window, 0.0f);
    std::size_t ring_pos = 0;
    uint32_t filled = 0;
    std::vector<float> history = std::vector<float>(std::size_t(flux_lag_last) * bins, -200.0f); // dB, a ring of hops
    std::size_t newest = 0;
    std::vector<float> current = std::vector<float>(bins), reference = std::vector<float>(bins);
    float loud = 0.0f; // peak follower of the bins' power

    Spectrum() {
        for (uint32_t i = 0; i < spectrum_window; ++i)
            hann[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / spectrum_window));
    }
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;
    ~Spectrum() {
        del_aubio_fft(fft);
        del_fvec(frame);
        del_fvec(complex);
    }

    // One more decimated sample; the flux when it completes a hop, else nothing.
    std::optional<float> add(float x) {
        ring[ring_pos] = x;
        ring_pos = ring_pos + 1 == ring.size() ? 0 : ring_pos + 1;
        if (++filled < spectrum_hop) return std::nullopt;
        filled = 0;
        for (uint32_t i = 0, r = uint32_t(ring_pos); i < spectrum_window; ++i, r = r + 1 == spectrum_window ? 0 : r + 1)
            frame->data[i] = ring[r] * hann[i];
        aubio_fft_do_complex(fft, frame, complex);
        // aubio's layout: the real parts from the front, the imaginary parts from the back.
        const float* c = complex->data;
        float peak = 0.0f;
        current[0] = c[0] * c[0];
        for (uint32_t b = 1; b + 1 < bins; ++b)
            current[b] = c[b] * c[b] + c[spectrum_window - b] * c[spectrum_window - b];
        current[bins - 1] = c[spectrum_window / 2] * c[spectrum_window / 2];
        for (uint32_t b = 0; b < bins; ++b) peak = std::max(peak, current[b]);
        loud = std::max(peak, loud * peak_follower_fall);
        const float floor_power = std::max(loud * spectrum_range, 1e-12f);
        for (uint32_t b = 0; b < bins; ++b) current[b] = dsp::fast_db(std::max(current[b], floor_power));

        std::fill(reference.begin(), reference.end(), -200.0f);
        for (uint32_t back = flux_lag_first; back <= flux_lag_last; ++back) {
            const float* before = &history[((newest + flux_lag_last + 1 - back) % flux_lag_last) * bins];
            for (uint32_t b = 0; b < bins; ++b) reference[b] = std::max(reference[b], before[b]);
        }
        float flux = 0.0f;
        for (uint32_t b = 1; b + 1 < bins; ++b)
            flux += std::max(0.0f, current[b] - std::max(std::max(reference[b - 1], reference[b]), reference[b + 1]));
        newest = (newest + 1) % flux_lag_last;
        std::copy(current.begin(), current.end(), history.begin() + std::ptrdiff_t(newest * bins));
        return flux / float(bins);
    }
};

float NoteFinder::Biquad::process(float x) {
    const double in = x, y = b0 * in + s1;
    s1 = b1 * in - a1 * y + s2;
    s2 = b2 * in - a2 * y;
    return float(y);
}

namespace {

// RBJ cookbook sections, Q = 1/sqrt 2.
template <class B>
B butterworth(double hz, double rate, bool high) {
    const double w = 2.0 * std::numbers::pi * std::clamp(hz / rate, 1e-5, 0.49);
    const double alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w), a0 = 1.0 + alpha;
    B b;
    if (high) {
        b.b0 = (1.0 + c) / 2.0 / a0;
        b.b1 = -(1.0 + c) / a0;
    } else {
        b.b0 = (1.0 - c) / 2.0 / a0;
        b.b1 = (1.0 - c) / a0;
    }
    b.b2 = b.b0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

} // namespace

NoteFinder::NoteFinder(double sample_rate)
    : rate_(std::max(sample_rate, 8000.0)),
      decimation_(std::max<uint32_t>(1, uint32_t(std::lround(rate_ / analysis_hz)))),
      analysis_rate_(rate_ / decimation_), ms_frame_(std::max<uint32_t>(1, uint32_t(std::lround(rate_ / 1000.0)))) {
    pluck_hp_ = butterworth<Biquad>(pluck_hz, rate_, true);
    anti_alias_[0] = anti_alias_[1] = butterworth<Biquad>(0.4 * analysis_rate_, rate_, false);
    body_hp_ = butterworth<Biquad>(body_hz, analysis_rate_, true);
    const auto tau_max = std::size_t(std::ceil(analysis_rate_ / double(pitch_min_hz)));
    ring_.assign(2 * tau_max + 2, 0.0f);
    window_.assign(ring_.size(), 0.0f);
    lag_table_.assign(tau_max + 3, 0.0f);
    spectrum_ = std::make_unique<Spectrum>();
}

NoteFinder::~NoteFinder() = default;

void NoteFinder::add(std::span<const float> mono) {
    // The filters run on local copies: kept in registers across the loop, not stored to the
    // object on every sample.
    Biquad pluck_hp = pluck_hp_, anti_alias_0 = anti_alias_[0], anti_alias_1 = anti_alias_[1];
    double pluck_sum = pluck_sum_;
    uint32_t phase = phase_;
    const float* in = mono.data();
    for (std::size_t left = mono.size(); left > 0;) {
        const std::size_t run = std::min<std::size_t>(left, ms_frame_ - in_frame_); // up to the end of this 1 ms frame
        for (const float* end = in + run; in != end; ++in) {
            float x = *in;
            if (!std::isfinite(x)) x = 0.0f;
            x = std::clamp(x, -1e4f, 1e4f); // huge values must not overflow the filters into Inf
            const float p = pluck_hp.process(x);
            pluck_sum += double(p) * double(p);
            const float low = anti_alias_1.process(anti_alias_0.process(x));
            if (++phase == decimation_) {
                phase = 0;
                add_decimated(low);
            }
        }
        left -= run;
        frames_ += run;
        in_frame_ += uint32_t(run);
        if (in_frame_ == ms_frame_) {
            pluck_sum_ = pluck_sum;
            end_frame();
            pluck_sum = 0.0;
        }
    }
    pluck_hp_ = pluck_hp;
    anti_alias_[0] = anti_alias_0;
    anti_alias_[1] = anti_alias_1;
    pluck_sum_ = pluck_sum;
    phase_ = phase;
}

void NoteFinder::add_decimated(float low) {
    whole_sum_ += double(low) * double(low);
    const float b = body_hp_.process(low);
    body_sum_ += double(b) * double(b);
    ++decimated_in_frame_;
    ring_[ring_pos_] = low;
    ring_pos_ = ring_pos_ + 1 == ring_.size() ? 0 : ring_pos_ + 1;
    ++decimated_count_;
    if (const auto flux = spectrum_->add(low)) flux_.push_back(*flux);
    // The change from one period to the next, at the period's nearest whole lag and its two
    // neighbours (the best of them is kept per frame): the decimated rate resolves a period only
    // to a sample.
    if (period_lag_ != 0) {
        const std::size_t n = ring_.size(), newest = ring_pos_ == 0 ? n - 1 : ring_pos_ - 1;
        const std::size_t lag = period_lag_ - 1; // the shortest of the three
        std::size_t at = newest >= lag ? newest - lag : newest + n - lag;
        for (uint32_t j = 0; j < 3; ++j, at = at == 0 ? n - 1 : at - 1) {
            const float earlier = ring_[at];
            change_sum_[j] += double(low - earlier) * double(low - earlier);
            if (j == 1) energy_sum_ += double(low) * double(low) + double(earlier) * double(earlier);
        }
    }
}

void NoteFinder::end_frame() {
    pluck_.push_back(float(pluck_sum_ / ms_frame_));
    if (decimated_in_frame_) {
        body_.push_back(float(body_sum_ / decimated_in_frame_));
        whole_.push_back(float(whole_sum_ / decimated_in_frame_));
    } else {
        body_.push_back(body_.empty() ? 0.0f : body_.back());
        whole_.push_back(whole_.empty() ? 0.0f : whole_.back());
    }
    period_change_.push_back(float(std::min({change_sum_[0], change_sum_[1], change_sum_[2]})));
    period_energy_.push_back(float(energy_sum_));
    period_lag_track_.push_back(uint16_t(period_lag_));
    change_sum_[0] = change_sum_[1] = change_sum_[2] = energy_sum_ = 0.0;
    pluck_sum_ = body_sum_ = whole_sum_ = 0.0;
    in_frame_ = decimated_in_frame_ = 0;
    if (pluck_.size() % hop_ms_ == 0) estimate_pitch_now();
}

void NoteFinder::estimate_pitch_now() {
    const std::size_t n = ring_.size();
    const std::size_t integration = n - lag_table_.size() + 2;
    // Labelled at the middle of the stretch YIN integrates over: the first part of the window.
    const auto back = uint64_t(n - integration / 2) * decimation_;
    pitch_centre_.push_back(frames_ > back ? frames_ - back : 0);
    // No pitch before the window is full, nor where the level is under the lowest gate: finish()
    // drops the pitch of every hop under the gate.
    const std::size_t centre = std::size_t(pitch_centre_.back() / ms_frame_);
    const std::size_t first = centre + 1 > std::size_t(whole_window_ms) ? centre + 1 - whole_window_ms : 0;
    double sum = 0.0;
    for (std::size_t k = first; k <= centre && k < whole_.size(); ++k) sum += double(whole_[k]);
    const bool under_gate = centre < whole_.size() && to_db(sum / double(centre + 1 - first)) < gate_min_db - 1.0f;
    if (decimated_count_ < n || under_gate) {
        pitch_.push_back(-1.0f);
        period_lag_ = 0;
        return;
    }
    // The ring in time order: from the oldest sample at the write position on.
    std::copy(ring_.begin() + std::ptrdiff_t(ring_pos_), ring_.end(), window_.begin());
    std::copy(ring_.begin(), ring_.begin() + std::ptrdiff_t(ring_pos_), window_.end() - std::ptrdiff_t(ring_pos_));
    const auto est = dsp::estimate_pitch(window_, lag_table_, float(analysis_rate_), pitch_min_hz, pitch_max_hz);
    pitch_.push_back(est ? dsp::note_from_hz(est->frequency_hz) : -1.0f);
    period_lag_ = est ? std::clamp<uint32_t>(uint32_t(std::lround(analysis_rate_ / double(est->frequency_hz))), 2,
                                             uint32_t(n) - 2)
                      : 0;
}

std::vector<FoundNote> NoteFinder::finish() const {
    std::vector<FoundNote> notes;
    const auto frames_1ms = int64_t(pluck_.size());
    if (frames_1ms == 0) return notes;
    const std::vector<float> pluck = trailing_levels(pluck_, pluck_window_ms);
    const std::vector<float> body = trailing_levels(body_, body_window_ms);
    const std::vector<float> whole = trailing_levels(whole_, whole_window_ms);

    // The change over a period, relative to the energy, over the last period (-1: no pitch).
    std::vector<float> period_change(whole.size(), -1.0f);
    for (std::size_t k = 0; k < period_change.size(); ++k) {
        if (period_lag_track_[k] == 0) continue;
        const std::size_t period_ms = (period_lag_track_[k] * decimation_ + ms_frame_ - 1) / ms_frame_;
        double change = 0.0, energy = 0.0;
        for (std::size_t j = k >= period_ms ? k - period_ms : 0; j <= k; ++j) {
            change += double(period_change_[j]);
            energy += double(period_energy_[j]);
        }
        if (energy > 0.0) period_change[k] = float(change / energy);
    }
    const Range whole_range = level_range(whole);
    if (whole_range.loud - whole_range.floor < steady_range_db) return notes; // silence, noise, hum: no dynamics
    const float gate =
        std::max(std::min(whole_range.floor + gate_over_floor_db, whole_range.loud - gate_under_loud_db), gate_min_db);
    const auto band_least = [](const Range& r) {
        return std::min(r.floor + gate_over_floor_db, r.loud - band_under_loud_db);
    };
    const float pluck_least = band_least(level_range(pluck)), body_least = band_least(level_range(body)),
                whole_least = band_least(whole_range);

    // Rises of each band, and the weaker rises that place a legato change.
    SlidingExtremes windows;
    std::vector<Attack> all, weak_all;
    {
        std::vector<float> before, high;
        const auto band_rises = [&](const std::vector<float>& level, int window_ms, float rise_db, float least_db,
                                    bool weak_too) {
            running_extremes(level, rise_history_ms, window_ms + rise_settle_ms, windows, before, high);
            for (const Attack& a : find_rises(level, before, high, window_ms, rise_db, least_db)) all.push_back(a);
            if (weak_too)
                for (const Attack& a : find_rises(level, before, high, window_ms, weak_rise_db, least_db))
                    weak_all.push_back(a);
        };
        band_rises(pluck, pluck_window_ms, pluck_rise_db, pluck_least, true);
        band_rises(body, body_window_ms, body_rise_db, body_least, true);
        band_rises(whole, whole_window_ms, whole_rise_db, whole_least, false);
    }
    const std::vector<Attack> rises = merge_attacks(std::move(all));
    // The flux's hop h: its window's centre, in input frames, then in 1 ms frames.
    const auto flux_frame = [&](std::size_t h) {
        return (double(h + 1) * spectrum_hop - spectrum_window / 2.0) * double(decimation_) / double(ms_frame_);
    };
    // Whether the level rises out of quiet at a frame: over the 30 ms from it, out_of_quiet_db
    // over the lowest level of the 30 ms before. A note out of a rest, not a tail or a swell.
    const auto out_of_quiet = [&](int64_t s) {
        const float quiet = quietest(whole, std::max<int64_t>(0, s - out_of_quiet_ms), s);
        return loudest(whole, s, std::min(frames_1ms, s + gate_check_ms)) - quiet >= out_of_quiet_db;
    };
    // Hop h's pitch in 1 ms frames. Under the gate YIN finds pitches in noise: they are dropped.
    const auto hop_frame = [&](std::size_t h) { return int64_t(pitch_centre_[h] / ms_frame_); };
    std::vector<float> gated_pitch = pitch_;
    for (std::size_t h = 0; h < gated_pitch.size(); ++h) {
        const int64_t k = std::min(hop_frame(h), frames_1ms - 1);
        if (whole[k] < gate) gated_pitch[h] = -1.0f;
    }
    const std::vector<float> pitch = median3(gated_pitch);
    // Whether the pitch glides through a frame: every hop from glide_before_ms before it to
    // glide_after_ms after it pitched, each moving the same way by glide_step_min..glide_step_max
    // semitones (a leap is a new note), glide_span in all.
    const auto gliding = [&](int64_t f) {
        auto h = std::size_t(std::lower_bound(pitch_centre_.begin(), pitch_centre_.end(),
                                              uint64_t(std::max<int64_t>(0, f - glide_before_ms)) * ms_frame_) -
                             pitch_centre_.begin());
        int hops = 0;
        float first = 0.0f, last = 0.0f, way = 0.0f;
        for (; h < gated_pitch.size() && hop_frame(h) <= f + glide_after_ms; ++h, ++hops) {
            const float p = gated_pitch[h], step = p - last;
            if (p < 0.0f) return false;
            if (hops == 0) first = p;
            else if (std::fabs(step) < glide_step_min || std::fabs(step) > glide_step_max || step * way < 0.0f)
                return false;
            if (hops > 0) way = step;
            last = p;
        }
        return hops >= 3 && std::fabs(last - first) >= glide_span;
    };
    std::vector<Attack> attacks =
        flux_attacks(flux_, flux_frame, rises, whole, rate_ / 1000.0 / ms_frame_, frames_1ms, gliding);
    const std::vector<Attack> weak = merge_attacks(std::move(weak_all));

    struct Start {
        int64_t frame;
        bool attack; // must stand out from its neighbours' level: from the flux or a cut, not a pitch change or dip
        bool risen = false; // placed at a rise of the level
    };
    const auto in_time_order = [](std::vector<Start>& s) {
        std::sort(s.begin(), s.end(), [](const Start& a, const Start& b) { return a.frame < b.frame; });
    };
    std::vector<Start> starts;
    const std::vector<PitchRun> runs = pitch_runs(pitch);
    const auto near = [](const std::vector<Attack>& list, int64_t t, int64_t lo, int64_t hi) -> const Attack* {
        const Attack* best = nullptr;
        for (auto it =
                 std::lower_bound(list.begin(), list.end(), lo, [](const Attack&a, int64_t f) { return a.frame < f; });
             it != list.end() && it->frame <= hi; ++it)
            if (!it->dropped && (!best || std::llabs(it->frame - t) < std::llabs(best->frame - t))) best = &*it;
        return best;
    };
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const PitchRun &before = runs[r - 1], &after = runs[r];
        const float change = std::fabs(after.mean - before.mean);
        if (change < change_min || std::lround(after.mean) == std::lround(before.mean)) continue;
        const bool octave_apart =
            std::fabs(change - 12.0f) < octave_error_tolerance || std::fabs(change - 24.0f) < octave_error_tolerance;
        // At the end of a slide the run begins while the pitch is still gliding in: the note
        // begins where it has arrived.
        std::size_t arrive = after.first;
        const auto settled = [&](std::size_t h) { return std::fabs(gated_pitch[h] - after.mean) <= arrived_within; };
        while (arrive < std::min(after.last, after.first + arrive_max_hops) &&
               !(settled(arrive) && settled(arrive + 1)))
            ++arrive;
        const int64_t t = hop_frame(arrive);
        if (t - hop_frame(before.last) > change_max_gap_ms) continue;
        // While the pitch glides the spectrum changes as much as at an attack: flux there with no
        // rise of the level is the slide, whose note begins where it arrives. A slide shows as
        // hops on the way from one note to the other, or as a stretch YIN cannot follow.
        int on_the_way_hops = 0;
        bool track_unbroken = true; // every hop between the two runs reads a pitch on the way
        for (std::size_t h = before.last + 1; h < arrive; ++h) {
            const float p = gated_pitch[h];
            const bool way = p >= 0.0f && std::fabs(p - before.mean) > on_the_way &&
                             std::fabs(p - after.mean) > on_the_way && (p - before.mean) * (p - after.mean) < 0.0f;
            on_the_way_hops += way;
            if (h < after.first && !way) track_unbroken = false;
        }
        const bool unpitched_way = after.first - before.last > glide_max_silent_hops;
        // A pitch track jumping by an octave on one note is the estimator's octave error; a played
        // octave jump comes with an attack. A slide by an octave reads pitches on the way.
        if (octave_apart && on_the_way_hops < glide_min_hops) continue;
        if (on_the_way_hops >= glide_min_hops || unpitched_way)
            for (Attack& a : attacks)
                if (!a.backed && a.frame >= hop_frame(before.last) - glide_flux_before_ms &&
                    a.frame <= t - glide_flux_after_ms)
                    a.dropped = true;
        // The pitch of a plucked note settles some time after its attack.
        if (near(attacks, t, t - attack_covers_before_ms, t + attack_covers_ms)) continue;
        // A slide's note begins where the pitch arrives: it glides for a while, or runs unbroken
        // from one note into the other. Without a glide (a hammer-on, a pull-off, or a new note
        // fading in over the old one's release, which YIN reads for a few hops as neither note)
        // the new voice began about where the old note's pitch was last read.
        const bool slides =
            on_the_way_hops >= slide_min_hops || unpitched_way || (on_the_way_hops > 0 && track_unbroken);
        const int64_t begun = slides ? t : std::min(t, hop_frame(before.last) + int64_t(hop_ms_ / 2));
        const Attack* w = near(weak, begun, begun - attack_covers_ms, begun + 15);
        starts.push_back({w ? w->frame : begun, false});
    }
    for (const Attack& a : attacks)
        if (!a.dropped) starts.push_back({a.frame, true, a.backed});
    in_time_order(starts);
    // The loudest level within a few seconds: a note in a quiet passage must stand out from its
    // neighbours' level, not only from the file's.
    std::vector<float> local_loud;
    windows.max(whole, -local_window_ms, local_window_ms, whole[0], -120.0f, local_loud);
    // Whether an attack at a frame stands out: within local_under_loud_db of that loudest level over
    // its first gate_check_ms, or rising out of quiet.
    const auto stands_out = [&](int64_t s) {
        const float early_peak = loudest(whole, s, std::min(frames_1ms, s + gate_check_ms));
        return early_peak >= local_loud[s] - local_under_loud_db || out_of_quiet(s);
    };
    // A ringing note's vibration starting afresh; an attack there is a new pluck, however quiet.
    const std::vector<int64_t> restarts = find_restarts(period_change, period_lag_track_, whole, gate);
    const auto restarted = [&](int64_t s) {
        const auto it = std::lower_bound(restarts.begin(), restarts.end(), s - restart_confirms_ms);
        return it != restarts.end() && *it <= s + restart_confirms_ms;
    };
    // Cuts far enough from every other start are notes of their own.
    {
        std::vector<Start> cuts;
        auto next = starts.begin();
        for (const Cut& c : both_cuts(find_cuts(whole, gate, windows),
                                      find_cuts(trailing_levels(whole_, cut_window_ms), gate, windows))) {
            while (next != starts.end() && next->frame < c.begin - cut_after_start_ms) ++next;
            // A start shortly before is a note whose own decay this is; one before the level has
            // settled is a note that ended, unless the level dipped and the start is an attack too
            // quiet to stand out alone: then it is the new voice's rise, and the note begins at the dip.
            if (next == starts.end() || next->frame > c.settled) {
                cuts.push_back({c.voice, !c.dip});
            } else if (c.dip && next->attack && next->frame > c.begin && !stands_out(next->frame)) {
                next->frame = c.voice;
                next->attack = false;
            }
        }
        starts.insert(starts.end(), cuts.begin(), cuts.end());
        in_time_order(starts);
    }

    // Restarts of a ringing note that no other start explains.
    {
        std::vector<Start> unexplained;
        auto next = starts.begin();
        for (const int64_t r : restarts) {
            while (next != starts.end() && next->frame < r - restart_apart_ms) ++next;
            if (next == starts.end() || next->frame > r + restart_lead_ms) unexplained.push_back({r, false});
        }
        starts.insert(starts.end(), unexplained.begin(), unexplained.end());
        in_time_order(starts);
    }

    // Keep the starts that lead to a pitched note over the gate.
    std::vector<int64_t> kept;
    std::vector<float> levels;
    std::size_t hop = 0;
    bool kept_risen = false;
    for (const auto [s, from_attack, risen] : starts) {
        // Too close to the start before: the same note, unless that start led only to a sound far
        // under this one's, the finger or pick noise this attack follows, or it was a change of
        // spectrum with no rise of the level just before one (the sounding note stopped or released
        // before the next is plucked).
        bool replaces = false;
        if (!kept.empty() && s - kept.back() < min_spacing_ms) {
            const float noise = loudest(whole, kept.back(), s);
            const float note = loudest(whole, s, std::min(frames_1ms, s + gate_check_ms));
            if (note - noise < noise_under_db && !(risen && !kept_risen)) continue;
            replaces = true;
        }
        const int64_t stop = std::min(frames_1ms, s + check_ms);
        float peak = -120.0f, early_peak = -120.0f;
        for (int64_t k = s; k < stop; ++k) {
            peak = std::max(peak, whole[k]);
            if (k < s + gate_check_ms) early_peak = peak;
        }
        if (early_peak < gate || (from_attack && !stands_out(s) && !restarted(s))) continue;
        while (hop < pitch.size() && hop_frame(hop) < s) ++hop;
        int pitched = 0;
        for (std::size_t h = hop; h < pitch.size() && hop_frame(h) < stop; ++h) pitched += pitch[h] >= 0.0f;
        if (pitched < min_pitched_hops) continue;
        kept_risen = risen;
        if (replaces) {
            kept.back() = s;
            levels.back() = peak;
            continue;
        }
        kept.push_back(s);
        levels.push_back(peak);
    }

    hop = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const int64_t s = kept[i];
        const int64_t next = i + 1 < kept.size() ? kept[i + 1] : frames_1ms;
        const float quiet = std::max(gate - 6.0f, levels[i] - release_db);
        int64_t end = next;
        for (int64_t k = std::min(next, s + 30); k < next; ++k)
            if (whole[k] < quiet) {
                end = k;
                break;
            }
        std::vector<float> keys;
        while (hop < pitch.size() && hop_frame(hop) < s) ++hop;
        for (std::size_t h = hop; h < pitch.size() && hop_frame(h) < std::min(end, s + key_ms); ++h)
            if (pitch[h] >= 0.0f) keys.push_back(pitch[h]);
        if (keys.empty()) // a short note: its nearest pitched hops
            for (std::size_t h = hop; h < pitch.size() && hop_frame(h) < s + check_ms; ++h)
                if (pitch[h] >= 0.0f) keys.push_back(pitch[h]);
        std::nth_element(keys.begin(), keys.begin() + std::ptrdiff_t(keys.size() / 2), keys.end());
        const float key = keys.empty() ? 0.0f : keys[keys.size() / 2];
        FoundNote note;
        note.start_frame = uint64_t(s) * ms_frame_;
        note.end_frame = std::min<uint64_t>(uint64_t(end) * ms_frame_, frames_);
        note.key = uint8_t(std::clamp<long>(std::lround(key), 0, 127));
        note.level_db = levels[i];
        if (note.end_frame > note.start_frame) notes.push_back(note);
    }
    return notes;
}

std::vector<FoundNote> find_notes(std::span<const float> mono, double sample_rate) {
    NoteFinder finder(sample_rate);
    finder.add(mono);
    return finder.finish();
}

} // namespace stavel::notes
