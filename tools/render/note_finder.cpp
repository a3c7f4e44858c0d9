#include "note_finder.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <cstdlib>
#include <cstdio>

#include <aubio/aubio.h>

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

constexpr float pitch_min_hz = 35.0f, pitch_max_hz = 420.0f;
constexpr float run_tolerance = 0.5f;   // semitones around the run's mean
constexpr int run_min_hops = 6;         // 30 ms
constexpr float change_min = 0.7f;      // semitones between two runs for a legato change
constexpr float octave_error_tolerance = 0.6f;
constexpr int glide_run_hops = 12;        // a run shorter than 60 ms
constexpr float glide_run_drift = 0.4f;   // whose pitch moves this far (semitones) is part of a slide
constexpr int change_max_gap_ms = 200;  // a slide between the runs may take this long
constexpr float arrived_within = 0.07f; // semitones from the new run's mean
constexpr std::size_t arrive_max_hops = 8;
constexpr int glide_lag_ms = 0;
constexpr int attack_covers_ms = 35, attack_covers_before_ms = 100;

constexpr double floor_percentile = 0.05, loud_percentile = 0.97;
constexpr float steady_range_db = 10.0f; // a file whose level stays within this range has no notes
constexpr float gate_over_floor_db = 12.0f, gate_under_loud_db = 30.0f, gate_min_db = -70.0f;
constexpr float band_under_loud_db = 45.0f;
constexpr int min_spacing_ms = 40;
constexpr int local_window_ms = 1500;
constexpr int check_ms = 100;     // a start must lead to a pitched note in this time
constexpr int gate_check_ms = 30; // and over the gate in this time
constexpr int min_pitched_hops = 2;
constexpr float release_db = 30.0f; // a note ends this far under its peak
constexpr int key_ms = 150;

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

float percentile(std::vector<float> values, double fraction) {
    if (values.empty()) return -120.0f;
    const auto nth = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

struct Attack {
    int64_t frame; // 1 ms frames
    float rise_db;
    bool backed = false;  // placed at a rise of the level
    bool dropped = false; // a glide's flux, not a note
};

// Highest level of the `history` frames before each frame (before the file: its first level, so
// that a steady sound from the first frame on is no attack), and highest level of the frame and the `ahead` frames after it. The highest, not the
// lowest, level before: a low note's upper band flickers with every period, and a new note must
// rise above all of it.
void running_extremes(const std::vector<float>& level, int history, int ahead, std::vector<float>& high_before,
                      std::vector<float>& high_ahead) {
    const auto n = int64_t(level.size());
    high_before.assign(level.size(), -120.0f);
    high_ahead.assign(level.size(), -120.0f);
    std::deque<int64_t> q; // indices with decreasing levels
    for (int64_t k = 0; k < n; ++k) {
        while (!q.empty() && q.front() < k - history) q.pop_front();
        high_before[k] = q.empty() ? level[0] : level[q.front()]; // the file's first level before it
        while (!q.empty() && level[q.back()] <= level[k]) q.pop_back();
        q.push_back(k);
    }
    q.clear();
    for (int64_t k = n - 1; k >= 0; --k) {
        while (!q.empty() && q.front() > k + ahead) q.pop_front();
        while (!q.empty() && level[q.back()] <= level[k]) q.pop_back();
        q.push_back(k);
        high_ahead[k] = level[q.front()];
    }
}

// Rises of at least `rise_db` that reach `least_db`, each placed at the frame a quarter of the way up.
std::vector<Attack> find_rises(const std::vector<float>& level, int window_ms, float rise_db, float least_db) {
    std::vector<float> before, high;
    const int ahead = window_ms + rise_settle_ms;
    running_extremes(level, rise_history_ms, ahead, before, high);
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
            out.back().rise_db = std::max(out.back().rise_db, a.rise_db);
            continue;
        }
        out.push_back(a);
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
        const bool drifting = int(run.last - run.first + 1) < glide_run_hops &&
                              std::fabs(p[run.last] - p[run.first]) > glide_run_drift;
        if (int(run.last - run.first + 1) >= run_min_hops && !drifting) runs.push_back(run);
        h = run.last + 1;
    }
    return runs;
}

} // namespace

// The short-time spectrum of the decimated signal (aubio's phase vocoder: Hann window, FFT) and
// the positive change of its log magnitudes against the spectrum a few hops before.
struct NoteFinder::Spectrum {
    uint32_t window, hop, lag;
    aubio_pvoc_t* pvoc;
    fvec_t* in;
    cvec_t* grain;
    uint32_t filled = 0;
    uint32_t span;
    std::vector<std::vector<float>> history; // log magnitudes of the last `span` hops, a ring
    std::size_t newest = 0;
    std::vector<float> reference;
    float loud = 0.0f; // a slow peak follower of the magnitudes, for the floor
    std::vector<float> current;

    Spectrum(uint32_t w, uint32_t h, uint32_t l, uint32_t s)
        : window(w), hop(h), lag(l), pvoc(new_aubio_pvoc(w, h)), in(new_fvec(h)), grain(new_cvec(w)), span(std::max(s, l)),
          history(span, std::vector<float>(w / 2 + 1, -100.0f)), current(w / 2 + 1) {}
    ~Spectrum() {
        del_aubio_pvoc(pvoc);
        del_fvec(in);
        del_cvec(grain);
    }

    // One more decimated sample; the flux when a hop completes, else a negative value.
    float add(float x) {
        in->data[filled++] = x;
        if (filled < hop) return -1.0f;
        filled = 0;
        aubio_pvoc_do(pvoc, in, grain);
        const uint32_t bins = window / 2 + 1;
        float peak = 0.0f;
        for (uint32_t b = 0; b < bins; ++b) peak = std::max(peak, grain->norm[b]);
        loud = std::max(peak, loud * 0.9995f);
        const float floor_power = std::max(loud * loud * 1e-6f, 1e-12f); // 60 dB under the loudest
        for (uint32_t b = 0; b < bins; ++b)
            current[b] = 10.0f * std::log10(std::max(grain->norm[b] * grain->norm[b], floor_power));
        // The reference: the loudest of each bin and its neighbours over the hops `lag`..`span`
        // before, so that a sound whose spectrum flickers with its own period adds nothing.
        reference.assign(bins, -200.0f);
        for (uint32_t back = lag; back <= span; ++back) {
            const std::vector<float>& before = history[(newest + history.size() - back + 1) % history.size()];
            for (uint32_t b = 0; b < bins; ++b) reference[b] = std::max(reference[b], before[b]);
        }
        float flux = 0.0f;
        for (uint32_t b = 1; b < bins; ++b) {
            const float r = std::max({reference[b - 1], reference[b], b + 1 < bins ? reference[b + 1] : reference[b]});
            flux += std::max(0.0f, current[b] - r);
        }
        newest = (newest + 1) % history.size();
        history[newest].swap(current);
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
    const auto env = [](const char* name, int fallback) { const char* v = getenv(name); return v ? atoi(v) : fallback; };
    spectrum_ = std::make_unique<Spectrum>(env("SW", 256), env("SH", 16), env("SL", 3), env("SS", 10));
}

NoteFinder::~NoteFinder() = default;

void NoteFinder::add(std::span<const float> mono) {
    for (float x : mono) {
        if (!std::isfinite(x)) x = 0.0f;
        x = std::clamp(x, -1e4f, 1e4f); // huge values must not overflow the filters into Inf
        const float p = pluck_hp_.process(x);
        pluck_sum_ += double(p) * double(p);
        const float low = anti_alias_[1].process(anti_alias_[0].process(x));
        if (++phase_ == decimation_) {
            phase_ = 0;
            whole_sum_ += double(low) * double(low);
            const float b = body_hp_.process(low);
            body_sum_ += double(b) * double(b);
            ++decimated_in_frame_;
            ring_[ring_pos_] = low;
            ring_pos_ = ring_pos_ + 1 == ring_.size() ? 0 : ring_pos_ + 1;
            ++decimated_count_;
            const float flux = spectrum_->add(low);
            if (flux >= 0.0f) flux_.push_back(flux);
        }
        ++frames_;
        if (++in_frame_ == ms_frame_) end_frame();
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
    if (decimated_count_ < n) {
        pitch_.push_back(-1.0f);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) window_[i] = ring_[(ring_pos_ + i) % n];
    const auto est = dsp::estimate_pitch(window_, lag_table_, float(analysis_rate_), pitch_min_hz, pitch_max_hz);
    pitch_.push_back(est ? dsp::note_from_hz(est->frequency_hz) : -1.0f);
}

std::vector<FoundNote> NoteFinder::finish() const {
    std::vector<FoundNote> notes;
    const auto frames_1ms = int64_t(pluck_.size());
    if (frames_1ms == 0) return notes;
    const std::vector<float> pluck = trailing_levels(pluck_, pluck_window_ms);
    const std::vector<float> body = trailing_levels(body_, body_window_ms);
    const std::vector<float> whole = trailing_levels(whole_, whole_window_ms);

    if (const char* dump = getenv("DUMP")) {
        FILE* f = fopen(dump, "w");
        for (std::size_t h = 0; h < flux_.size(); ++h) {
            const double t = (double((h + 1) * spectrum_->hop) - spectrum_->window / 2.0) * decimation_ / rate_;
            fprintf(f, "F %.4f %.3f\n", t, flux_[h]);
        }
        for (std::size_t k = 0; k < whole.size(); ++k) fprintf(f, "W %.4f %.1f %.1f %.1f\n", (k + 1) / 1000.0, whole[k], body[k], pluck[k]);
        fclose(f);
    }
    const float whole_floor = percentile(whole, floor_percentile), whole_loud = percentile(whole, loud_percentile);
    if (whole_loud - whole_floor < steady_range_db) return notes; // silence, noise, hum: no dynamics
    const float gate =
        std::max(std::min(whole_floor + gate_over_floor_db, whole_loud - gate_under_loud_db), gate_min_db);
    const auto band_least = [](const std::vector<float>& level) {
        return std::min(percentile(level, floor_percentile) + gate_over_floor_db,
                        percentile(level, loud_percentile) - band_under_loud_db);
    };
    const float pluck_least = band_least(pluck), body_least = band_least(body), whole_least = band_least(whole);

    std::vector<Attack> all = find_rises(pluck, pluck_window_ms, pluck_rise_db, pluck_least);
    for (const Attack& a : find_rises(body, body_window_ms, body_rise_db, body_least)) all.push_back(a);
    for (const Attack& a : find_rises(whole, whole_window_ms, whole_rise_db, whole_least)) all.push_back(a);
    std::vector<Attack> attacks = merge_attacks(std::move(all));
    const auto envf = [](const char* name, double fallback) { const char* v = getenv(name); return v ? atof(v) : fallback; };
    if (envf("USEFLUX", 1) > 0) {
        // Candidates: peaks of the spectral flux over an adaptive threshold.
        const auto n = int64_t(flux_.size());
        const int64_t half = int64_t(envf("PW", 4)), mean_half = int64_t(envf("MW", 40));
        const double lambda = envf("LAM", 1.5), delta = envf("DEL", 0.1), offset = envf("OFF", 6);
        const double hop_ms = double(spectrum_->hop) * decimation_ / rate_ * 1000.0;
        const double centre_ms = -double(spectrum_->window) / 2.0 * decimation_ / rate_ * 1000.0;
        std::vector<double> prefix(flux_.size() + 1, 0.0);
        for (int64_t h = 0; h < n; ++h) prefix[h + 1] = prefix[h] + flux_[h];
        std::vector<Attack> peaks;
        for (int64_t h = 0; h < n; ++h) {
            const float v = flux_[h];
            bool top = true;
            for (int64_t j = std::max<int64_t>(0, h - half); j <= std::min(n - 1, h + half) && top; ++j)
                top = flux_[j] < v || (flux_[j] == v && j >= h);
            if (!top) continue;
            const int64_t lo = std::max<int64_t>(0, h - mean_half), hi = std::min(n, h + mean_half + 1);
            const double mean = (prefix[hi] - prefix[lo]) / double(hi - lo);
            if (v < lambda * mean + delta) continue;
            const double centre_frame = ((double(h) + 1.0) * spectrum_->hop - spectrum_->window / 2.0) * decimation_;
            const auto t = int64_t(std::lround(centre_frame / ms_frame_ + offset * rate_ / 1000.0 / ms_frame_));
            peaks.push_back({std::clamp<int64_t>(t, 0, frames_1ms - 1), v});
        }
        // Placed at an envelope attack close by, where there is one.
        const int64_t before_ms = int64_t(envf("SB", 20)), after_ms = int64_t(envf("SA", 12));
        for (Attack& p : peaks) {
            const Attack* best = nullptr;
            for (const Attack& a : attacks)
                if (a.frame >= p.frame - before_ms && a.frame <= p.frame + after_ms &&
                    (!best || std::llabs(a.frame - p.frame) < std::llabs(best->frame - p.frame)))
                    best = &a;
            if (best) {
                p.frame = best->frame;
                p.backed = true;
            }
        }
        // A smaller peak shortly after a kept one is the same note's sound developing.
        const int64_t follow_ms = int64_t(envf("FOL", 70));
        const double follow_ratio = envf("FR", 1.0);
        std::vector<Attack> kept;
        for (const Attack& p : peaks) {
            if (!kept.empty() && p.frame - kept.back().frame < follow_ms && p.rise_db < follow_ratio * kept.back().rise_db)
                continue;
            kept.push_back(p);
        }
        attacks = kept;
        if (getenv("DBGF")) for (const Attack& a : attacks) fprintf(stderr, "flux %.3f %.3f %.1f\n", a.frame / 1000.0, double(a.rise_db), double(whole[std::min(frames_1ms - 1, a.frame + 20)] - whole_loud));
    }
    std::vector<Attack> weak_all = find_rises(pluck, pluck_window_ms, weak_rise_db, pluck_least);
    for (const Attack& a : find_rises(body, body_window_ms, weak_rise_db, body_least)) weak_all.push_back(a);
    const std::vector<Attack> weak = merge_attacks(std::move(weak_all));

    // Hop h's pitch in 1 ms frames. Under the gate YIN finds pitches in noise: they are dropped.
    const auto hop_frame = [&](std::size_t h) { return int64_t(pitch_centre_[h] / ms_frame_); };
    std::vector<float> gated_pitch = pitch_;
    for (std::size_t h = 0; h < gated_pitch.size(); ++h) {
        const int64_t k = std::min(hop_frame(h), frames_1ms - 1);
        if (whole[k] < gate) gated_pitch[h] = -1.0f;
    }
    const std::vector<float> pitch = median3(gated_pitch);

    struct Start {
        int64_t frame;
        bool attack; // from the spectral flux, else from the pitch track
    };
    std::vector<Start> starts;
    const std::vector<PitchRun> runs = pitch_runs(pitch);
    for (std::size_t r = 1; r < runs.size() && !getenv("NOLEG"); ++r) {
        const PitchRun &before = runs[r - 1], &after = runs[r];
        const float change = std::fabs(after.mean - before.mean);
        if (getenv("DBG")) fprintf(stderr, "pair %.3f..%.3f %.2f -> %.3f..%.3f %.2f\n", hop_frame(before.first) / 1000.0, hop_frame(before.last) / 1000.0, double(before.mean), hop_frame(after.first) / 1000.0, hop_frame(after.last) / 1000.0, double(after.mean));
        if (change < change_min || std::lround(after.mean) == std::lround(before.mean)) continue;
        // A pitch track jumping by an octave on one note is the estimator's octave error; a played
        // octave jump comes with an attack.
        if (std::fabs(change - 12.0f) < octave_error_tolerance || std::fabs(change - 24.0f) < octave_error_tolerance)
            continue;
        // At the end of a slide the run begins while the pitch is still gliding in: the note
        // begins where it has arrived. YIN hears a gliding pitch over its whole window, whose
        // middle lies later than the integration stretch a hop is labelled with.
        std::size_t arrive = after.first;
        const auto settled = [&](std::size_t h) { return std::fabs(gated_pitch[h] - after.mean) <= arrived_within; };
        while (arrive < std::min(after.last, after.first + arrive_max_hops) &&
               !(settled(arrive) && settled(arrive + 1)))
            ++arrive;
        const bool glided = arrive > after.first || after.first > before.last + 2;
        const int64_t t = hop_frame(arrive) + (glided ? glide_lag_ms : 0);
        if (t - hop_frame(before.last) > change_max_gap_ms) continue;
        const auto near = [&](const std::vector<Attack>& list, int64_t lo, int64_t hi) -> const Attack* {
            const Attack* best = nullptr;
            for (auto it = std::lower_bound(list.begin(), list.end(), lo,
                                            [](const Attack&a, int64_t f) { return a.frame < f; });
                 it != list.end() && it->frame <= hi; ++it)
                if (!it->dropped && (!best || std::llabs(it->frame - t) < std::llabs(best->frame - t))) best = &*it;
            return best;
        };
        // While the pitch glides the spectrum changes as much as at an attack: flux there with no
        // rise of the level is the slide, whose note begins where it arrives.
        int between = 0; // hops whose pitch lies on the way from one note to the other
        for (std::size_t h = before.last + 1; h < arrive; ++h)
            between += gated_pitch[h] >= 0.0f &&
                       std::fabs(gated_pitch[h] - before.mean) > 0.3f && std::fabs(gated_pitch[h] - after.mean) > 0.3f &&
                       (gated_pitch[h] - before.mean) * (gated_pitch[h] - after.mean) < 0.0f;
        if (getenv("DBG")) {
            fprintf(stderr, "runs %.3f..%.3f %.2f -> %.3f..%.3f %.2f arrive %.3f between %d:", hop_frame(before.first) / 1000.0, hop_frame(before.last) / 1000.0, double(before.mean), hop_frame(after.first) / 1000.0, hop_frame(after.last) / 1000.0, double(after.mean), hop_frame(arrive) / 1000.0, between);
            for (std::size_t h = before.last > 3 ? before.last - 3 : 0; h < arrive + 3 && h < gated_pitch.size(); ++h) fprintf(stderr, " %.1f", double(gated_pitch[h]));
            fprintf(stderr, "\n");
        }
        const bool slid = between >= int(envf("GB", 2)) || int(after.first - before.last) > int(envf("GAP", 8));
        if (slid && !getenv("NOGLIDE"))
            for (Attack& a : attacks)
                if (!a.backed && a.frame >= hop_frame(before.last) - 20 && a.frame <= t - 8) a.dropped = true;
        // The pitch of a plucked note settles some time after its attack.
        if (near(attacks, t - attack_covers_before_ms, t + attack_covers_ms)) continue;
        const Attack* w = near(weak, t - attack_covers_ms, t + 15);
        starts.push_back({w ? w->frame : t, false});
        if (getenv("DBG")) fprintf(stderr, "legato %.3f before %.2f (%zu hops) after %.2f (%zu hops) glided %d weak %d\n", double(starts.back().frame) / 1000.0, before.mean, before.last - before.first + 1, after.mean, after.last - after.first + 1, int(glided), int(w != nullptr));
    }
    for (const Attack& a : attacks)
        if (!a.dropped) starts.push_back({a.frame, true});
    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.frame < b.frame; });

    // The loudest level within a few seconds: a note in a quiet passage must stand out from its
    // neighbours' level, not only from the file's.
    std::vector<float> local_loud, unused;
    running_extremes(whole, local_window_ms, local_window_ms, unused, local_loud);
    for (int64_t k = 0; k < frames_1ms; ++k) local_loud[k] = std::max(local_loud[k], unused[k]);
    // Keep the starts that lead to a pitched note over the gate.
    std::vector<int64_t> kept;
    std::vector<float> levels;
    std::size_t hop = 0;
    for (const auto [s, from_attack] : starts) {
        if (!kept.empty() && s - kept.back() < min_spacing_ms) continue;
        const int64_t stop = std::min(frames_1ms, s + check_ms);
        float peak = -120.0f, early_peak = -120.0f;
        for (int64_t k = s; k < stop; ++k) {
            peak = std::max(peak, whole[k]);
            if (k < s + gate_check_ms) early_peak = peak;
        }
        if (early_peak < gate || (from_attack && early_peak < local_loud[s] - float(envf("LL", 28)))) continue;
        while (hop < pitch.size() && hop_frame(hop) < s) ++hop;
        int pitched = 0;
        for (std::size_t h = hop; h < pitch.size() && hop_frame(h) < stop; ++h) pitched += pitch[h] >= 0.0f;
        if (pitched < min_pitched_hops) continue;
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
