#pragma once
// Runs the note-start finder over a signal in blocks as the engine does, checking after every
// block what a caller relies on: starts in time order, at least a sample apart, never earlier than
// pushed() - lookahead() and never before what settled_until() said was settled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/note_starts.h"

namespace dsp::test {

inline constexpr uint64_t lookahead_48k = 7900;

inline uint64_t lookahead_at(float rate) {
    return uint64_t(std::lround(double(lookahead_48k) * double(rate) / 48000.0));
}

inline std::vector<uint64_t> find_starts(NoteStarts& finder, const std::vector<float>& signal, uint32_t block = 64) {
    std::vector<uint64_t> starts;
    uint64_t settled = 0, start = 0;
    for (std::size_t at = 0; at < signal.size(); at += block) {
        finder.push(signal.data() + at, uint32_t(std::min<std::size_t>(block, signal.size() - at)));
        while (finder.take_start(start)) {
            // Blocks longer than the engine's (64 samples) may carry a start past the lookahead.
            EXPECT_GE(start + finder.lookahead() + std::max(block, 64u) - 64u, finder.pushed());
            EXPECT_GE(start, settled);
            if (!starts.empty()) { EXPECT_GT(start, starts.back()); }
            starts.push_back(start);
        }
        EXPECT_GE(finder.settled_until(), settled);
        settled = finder.settled_until();
        EXPECT_LE(settled, finder.pushed());
    }
    return starts;
}

inline std::vector<uint64_t> find_starts(const std::vector<float>& signal, float rate = 48000.0f, uint32_t block = 64) {
    NoteStarts finder = NoteStarts::create(rate, lookahead_at(rate));
    return find_starts(finder, signal, block);
}

// A plucked bass note: harmonics of f0 decaying at `decay_s`, opened by a 3 ms burst of noise.
inline void add_pluck(std::vector<float>& out, std::size_t at, double f0, double amplitude, double decay_s,
                      double rate = 48000.0, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto burst = std::size_t(0.003 * rate);
    for (std::size_t n = 0; at + n < out.size(); ++n) {
        const double t = double(n) / rate, env = amplitude * std::exp(-t / decay_s) * std::min(1.0, t / 0.001);
        double s = 0.0;
        for (int h = 1; h <= 6; ++h) s += std::sin(2.0 * std::numbers::pi * f0 * h * t + 0.4 * h) / h;
        if (n < burst) s += 0.5 * noise(rng);
        out[at + n] += float(env * s);
    }
}

// Indices of the starts found within `tolerance` samples of each true start (-1: missed).
inline std::vector<int64_t> errors_at(const std::vector<uint64_t>& truth, const std::vector<uint64_t>& found,
                                      int64_t tolerance) {
    std::vector<int64_t> out;
    for (uint64_t t : truth) {
        int64_t best = -1;
        for (uint64_t f : found)
            if (std::llabs(int64_t(f) - int64_t(t)) <= tolerance &&
                (best < 0 || std::llabs(int64_t(f) - int64_t(t)) < best))
                best = std::llabs(int64_t(f) - int64_t(t));
        out.push_back(best);
    }
    return out;
}

} // namespace dsp::test
