#include "dsp/tracker.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dsp/saturate.h"
#include "dsp/yin.h"

namespace dsp {
namespace {

// Below this confidence a detected pitch does not count as clear.
constexpr float min_confidence = 0.5f;
// The gate closes (and a hop is silent) this far below the gate level.
constexpr float hysteresis_db = 6.0f;

// Derived sizes, all in 32-bit float arithmetic with saturating conversions; "nearest" rounds
// halves away from zero (std::round).
PitchTracker::Derived derive(float sr, const TrackerConfig& config) {
    PitchTracker::Derived d{};
    d.decimation = std::max(saturate_u32(std::round(sr / config.analysis_rate_hz)), 1u);
    d.analysis_rate = sr / static_cast<float>(d.decimation);
    d.longest_lag = saturate_u32(std::ceil(d.analysis_rate / config.min_hz));
    d.window = 2 * d.longest_lag + 3;
    d.span = static_cast<uint64_t>(d.window) * d.decimation;
    d.hop = std::max(saturate_u32(std::trunc(5.0f * d.analysis_rate * 0.001f)), 1u);
    d.hop_ms = static_cast<float>(d.hop) / d.analysis_rate * 1000.0f;
    d.hops_200ms = std::max(saturate_u32(std::round(200.0f / d.hop_ms)), 2u);
    d.hops_80ms = std::max(saturate_u32(std::round(80.0f / d.hop_ms)), 2u);
    d.hops_40ms = std::max(saturate_u32(std::round(40.0f / d.hop_ms)), 2u);
    d.hops_20ms = std::max(saturate_u32(std::round(20.0f / d.hop_ms)), 1u);
    d.release = std::exp(-1.0f / (30.0f * sr * 0.001f));
    d.gate_hold = saturate_u64(std::trunc(sr * 20.0f * 0.001f));
    return d;
}

float silence_power_for(float gate_db) {
    const float level = std::pow(10.0f, (gate_db - hysteresis_db) / 20.0f);
    return level * level;
}

} // namespace

PitchTracker PitchTracker::create(float sample_rate_hz, const TrackerConfig& config) {
    return PitchTracker(sample_rate_hz, config, derive(sample_rate_hz, config));
}

PitchTracker::PitchTracker(float sample_rate_hz, const TrackerConfig& config, const Derived& derived)
    : config_(config), d_(derived), silence_power_(silence_power_for(gate_db_)),
      gate_(derived.release, derived.gate_hold, gate_db_), ring_(derived.window, 0.0f), window_(derived.window, 0.0f),
      lags_(static_cast<std::size_t>(derived.longest_lag) + 4, 0.0f),
      sums_(derived.window, derived.longest_lag + 1, derived.hop),
      notes_(HopCounts{derived.hops_200ms, derived.hops_80ms, derived.hops_40ms, derived.hops_20ms}) {
    const BiquadCoefficients c = design_lowpass(config.prefilter_hz, sample_rate_hz);
    section1_.c = c;
    section2_.c = c;
}

uint64_t PitchTracker::span() const { return d_.span; }

const PitchTracker::Derived& PitchTracker::derived() const { return d_; }

void PitchTracker::set_settings(float gate_db, Source source) {
    if (!(gate_db == gate_db_)) {
        gate_db_ = gate_db;
        gate_.set_level(gate_db);
        silence_power_ = silence_power_for(gate_db);
    }
    if (source != source_) {
        source_ = source;
        events_.clear();
        sums_.forget_onset_windows();
        held_.clear();
        notes_.go_idle();
    }
}

void PitchTracker::reset() {
    section1_.reset();
    section2_.reset();
    gate_.reset();
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    sums_.reset();
    decimation_count_ = 0;
    hop_count_ = 0;
    held_.clear();
    events_.clear();
    notes_.go_idle();
}

void PitchTracker::queue(EventKind kind, uint8_t value) { events_.push({clock_, kind, value}); }

void PitchTracker::note_on(uint8_t note) { queue(EventKind::NoteOn, std::min<uint8_t>(note, 127)); }

void PitchTracker::note_off(uint8_t note) { queue(EventKind::NoteOff, std::min<uint8_t>(note, 127)); }

namespace {

// The difference function of the hop window, from the sums kept as the samples arrived.
class HopWindow final : public DifferenceSource {
public:
    explicit HopWindow(DifferenceSums& sums) : sums_(sums) {}
    void fill(std::size_t first_lag, std::size_t count, float* out) override {
        sums_.hop_window_difference(static_cast<uint32_t>(first_lag), static_cast<uint32_t>(count), out);
    }

private:
    DifferenceSums& sums_;
};

// A window summed whole as it arrived: d(tau) at sums[tau].
class SummedWindow final : public DifferenceSource {
public:
    explicit SummedWindow(const float* sums) : sums_(sums) {}
    void fill(std::size_t first_lag, std::size_t count, float* out) override {
        std::copy(sums_ + first_lag, sums_ + first_lag + count, out);
    }

private:
    const float* sums_;
};

} // namespace

bool PitchTracker::process(float x) {
    if (midi_only()) {
        const bool started = handle_due_events();
        ++clock_;
        return started;
    }
    const float y = section2_.process(section1_.process(x));
    return after_gate(y, source_ == Source::Audio ? gate_.process(y) : OnsetGate::Change::None);
}

void PitchTracker::process_block(const float* x, uint32_t count, bool* new_note) {
    while (count > 0) {
        const uint32_t n = count < max_filter_run ? count : max_filter_run;
        filter_run<SerialCascadeRun>(x, 0, n, [](uint32_t) {});
        finish_run(n, new_note);
        x += n;
        new_note += n;
        count -= n;
    }
}

void PitchTracker::finish_run(uint32_t n, bool* new_note) {
    if (midi_only()) {
        finish_midi_run(n, new_note);
        return;
    }
    // The steps after the pre-filter and the gate only on the samples where something happens (a
    // gate change, a decimated sample, a due event). On the others they would only count.
    std::fill(new_note, new_note + n, false);
    uint32_t next_change = 0;
    uint32_t i = 0;
    while (i < n) {
        uint64_t quiet = std::min<uint64_t>(n - i, d_.decimation - 1 - decimation_count_);
        if (next_change < run_changes_) quiet = std::min<uint64_t>(quiet, run_change_at_[next_change] - i);
        if (!events_.empty()) {
            const uint64_t due = events_.front().time + d_.span;
            quiet = std::min<uint64_t>(quiet, due > clock_ ? due - clock_ : 0);
        }
        decimation_count_ += static_cast<uint32_t>(quiet);
        clock_ += quiet;
        i += static_cast<uint32_t>(quiet);
        if (i == n) break;
        OnsetGate::Change change = OnsetGate::Change::None;
        if (next_change < run_changes_ && run_change_at_[next_change] == i) change = run_change_kind_[next_change++];
        new_note[i] = after_gate(run_filtered_[i], change);
        ++i;
    }
}

inline bool PitchTracker::after_gate(float y, OnsetGate::Change change) {
    if (change == OnsetGate::Change::Opened) {
        queue(EventKind::GateOpen, 0);
        // Its window begins with the first decimated sample taken from this sample on.
        sums_.watch_onset_window(sums_.count() + (decimation_count_ + 1 == d_.decimation ? 1 : 0));
    } else if (change == OnsetGate::Change::Closed) {
        queue(EventKind::GateClose, 0);
    }

    bool started = false;
    if (++decimation_count_ == d_.decimation) {
        decimation_count_ = 0;
        ring_[ring_pos_] = y;
        if (++ring_pos_ == d_.window) ring_pos_ = 0;
        // A hop window is analysed only with audio notes while a note is not idle, which it can
        // become only through a gate opening that is open or queued now: the chunk sums wait
        // otherwise (silence, MIDI notes).
        sums_.set_summing(source_ == Source::Audio &&
                          (gate_.is_open() || notes_.state() != NoteState::Idle || !events_.empty()));
        sums_.push(y);
        if (++hop_count_ == d_.hop) {
            hop_count_ = 0;
            if (source_ == Source::Audio && notes_.state() != NoteState::Idle) {
                HopWindow window(sums_);
                started = notes_.hop(analyse(&window));
            }
        }
    }

    if (handle_due_events()) started = true;
    ++clock_;
    return started;
}

bool PitchTracker::handle_due_events() {
    // Events act exactly `span` samples after they were queued, when the window holds what followed.
    bool started = false;
    while (!events_.empty() && events_.front().time + d_.span <= clock_) {
        const TrackerEvent e = events_.front();
        events_.pop();
        if (handle(e)) started = true;
    }
    return started;
}

void PitchTracker::finish_midi_run(uint32_t n, bool* new_note) {
    std::fill(new_note, new_note + n, false);
    uint32_t i = 0;
    while (i < n) {
        uint64_t quiet = n - i;
        if (!events_.empty()) {
            const uint64_t due = events_.front().time + d_.span;
            quiet = std::min<uint64_t>(quiet, due > clock_ ? due - clock_ : 0);
        }
        clock_ += quiet;
        i += static_cast<uint32_t>(quiet);
        if (i == n) break;
        new_note[i] = handle_due_events();
        ++clock_;
        ++i;
    }
}

bool PitchTracker::handle(const TrackerEvent& e) {
    switch (e.kind) {
    case EventKind::GateOpen: {
        if (source_ != Source::Audio) return false;
        // The window was summed as it arrived when the gate opened; else it is summed now.
        const float* summed = sums_.take_onset_window();
        SummedWindow window(summed);
        return notes_.gate_opened(analyse(summed ? &window : nullptr));
    }
    case EventKind::GateClose:
        if (source_ != Source::Audio) return false;
        notes_.gate_closed();
        return false;
    case EventKind::NoteOn:
        if (source_ != Source::Midi) return false;
        held_.press(e.value);
        return notes_.start(static_cast<float>(e.value));
    case EventKind::NoteOff: {
        if (source_ != Source::Midi || held_.empty()) return false;
        const bool was_newest = held_.newest() == e.value;
        if (!held_.remove(e.value)) return false;
        if (held_.empty()) {
            notes_.go_idle();
            return false;
        }
        return was_newest ? notes_.start(static_cast<float>(held_.newest())) : false;
    }
    }
    return false;
}

Detection PitchTracker::analyse(DifferenceSource* differences) {
    // The ring in time order: the write position holds the oldest sample.
    const auto pos = static_cast<std::ptrdiff_t>(ring_pos_);
    const auto tail = std::copy(ring_.begin() + pos, ring_.end(), window_.begin());
    std::copy(ring_.begin(), ring_.begin() + pos, tail);

    // Silent when the oldest hop of the window is below the lower gate level.
    const uint32_t m = std::min(d_.window, d_.hop);
    if (sum_of_squares(window_.data(), m) / static_cast<float>(m) < silence_power_) return Detection::silent();

    const auto est =
        differences ? estimate_pitch(window_, *differences, lags_, d_.analysis_rate, config_.min_hz, config_.max_hz)
                    : estimate_pitch(window_, lags_, d_.analysis_rate, config_.min_hz, config_.max_hz);
    // Written so that NaN (non-finite input) counts as unclear.
    if (!est || !(est->confidence >= min_confidence)) return Detection::unpitched();
    const float note = note_from_hz(est->frequency_hz);
    if (!std::isfinite(note)) return Detection::unpitched();
    return Detection::pitched(note);
}

} // namespace dsp
