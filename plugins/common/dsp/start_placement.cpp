#include "start_placement.h"

#include <algorithm>

namespace dsp {

namespace {
constexpr double change_floor = 0.01; // of the loudest window of change over the search
constexpr double level_within = 0.01; // 20 dB
constexpr int64_t note_frames = 40;
} // namespace

void StartPlacement::size_for(uint64_t history, uint32_t window) {
    window_ = std::max<uint32_t>(window, 1);
    samples_.size_for(history, 0.0f);
    reset();
}

void StartPlacement::reset() {
    samples_.fill(0.0f);
    added_ = 0;
}

void StartPlacement::add(const float* x, uint32_t n) {
    // Copied in at most two runs (to the ring's end, then from its start), n being under its size.
    const uint64_t size = samples_.capacity(), at = added_ & (size - 1);
    const uint64_t first = std::min<uint64_t>(n, size - at);
    std::copy(x, x + first, samples_.data() + at);
    std::copy(x + first, x + n, samples_.data());
    added_ += n;
}

uint64_t StartPlacement::place(uint64_t sample, uint32_t frame_samples) const {
    // Searched again from where the search ended until it stays there: a search window laid by the
    // frames ends on the same change wherever they fall.
    uint64_t at = sample;
    for (int pass = 0; pass < passes; ++pass) {
        const uint64_t next = most_change_near(at, frame_samples);
        if (next == at) break;
        at = next;
    }
    return at;
}

uint64_t StartPlacement::most_change_near(uint64_t sample, uint32_t frame_samples) const {
    const int64_t w = int64_t(window_), from = int64_t(sample) - int64_t(search_frames) * frame_samples,
                  to = int64_t(sample) + int64_t(search_frames) * frame_samples;
    const int64_t oldest = int64_t(added_) - int64_t(samples_.capacity()) + 1;
    if (from - w - 1 < std::max<int64_t>(oldest, 0) || to + w > int64_t(added_)) return sample;
    const auto squared = [](float v) { return double(v) * double(v); };
    // The loudest window of the signal over the note's first ms: a start is placed only where the
    // signal comes within 20 dB of that (the faint finger noise some notes open with is not where
    // they begin, and is left where it was found).
    const int64_t note_end = std::min(int64_t(sample) + note_frames * int64_t(frame_samples), int64_t(added_) - w);
    double level = 0.0, loudest_level = 0.0, loudest_change = 0.0;
    for (int64_t n = from; n < from + w; ++n) level += squared(samples_[n]);
    for (int64_t n = from; n <= note_end; ++n) {
        loudest_level = std::max(loudest_level, level);
        level += squared(samples_[n + w]) - squared(samples_[n]);
    }
    // Running sums of the squared difference over the window before and the window after n.
    double before = 0.0, after = 0.0;
    for (int64_t n = from; n < from + w; ++n) after += squared(difference(n));
    for (int64_t n = from; n <= to; ++n) {
        loudest_change = std::max(loudest_change, after);
        after += squared(difference(n + w)) - squared(difference(n));
    }
    // A floor under both windows, so that out of silence a trace of the note is no change yet.
    const double floor = change_floor * loudest_change + 1e-30;
    after = 0.0;
    for (int64_t n = from - w; n < from; ++n) before += squared(difference(n));
    for (int64_t n = from; n < from + w; ++n) after += squared(difference(n));
    level = 0.0;
    for (int64_t n = from; n < from + w; ++n) level += squared(samples_[n]);
    int64_t best = int64_t(sample);
    double best_ratio = 0.0;
    for (int64_t n = from; n <= to; ++n) {
        const double ratio = (after + floor) / (before + floor);
        if (ratio > best_ratio && level >= level_within * loudest_level) {
            best_ratio = ratio;
            best = n;
        }
        before += squared(difference(n)) - squared(difference(n - w));
        after += squared(difference(n + w)) - squared(difference(n));
        level += squared(samples_[n + w]) - squared(samples_[n]);
    }
    return uint64_t(best);
}

} // namespace dsp
