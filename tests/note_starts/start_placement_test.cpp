// Where a start found on the 1 ms frame grid is moved to: the sample where the signal changes,
// wherever the grid happens to fall.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp/start_placement.h"

namespace dsp::test {
namespace {

constexpr uint32_t frame = 48;

// A note's harmonics from `at` on, at `amplitude`, plucked (a quarter of a ms to its full level).
void add_tone(std::vector<float>& x, std::size_t at, double f0, double amplitude) {
    for (std::size_t n = at; n < x.size(); ++n) {
        const double t = double(n - at) / 48000.0;
        double s = 0.0;
        for (int h = 1; h <= 5; ++h) s += std::sin(2.0 * std::numbers::pi * f0 * h * t) / h;
        x[n] += float(amplitude * s * std::min(1.0, double(n - at) / 12.0));
    }
}

StartPlacement placement_of(const std::vector<float>& x) {
    StartPlacement p;
    p.size_for(x.size() + 64, 3 * frame);
    p.add(x.data(), uint32_t(x.size()));
    return p;
}

TEST(StartPlacement, MovesAStartToTheSampleTheNoteBeginsOnWhereverTheFramesFall) {
    struct Case {
        const char* name;
        double ringing; // a note already sounding under the new one (0: silence)
        double f0;
    };
    const uint64_t onset = 20011;
    for (const Case c : {Case{"out of silence", 0.0, 55.0}, Case{"over a ringing note", 0.05, 41.2},
                         Case{"a high note", 0.0, 196.0}}) {
        std::vector<float> x(48000, 0.0f);
        if (c.ringing > 0.0) add_tone(x, 0, 73.4, c.ringing);
        add_tone(x, onset, c.f0, 0.5);
        const StartPlacement p = placement_of(x);
        const uint64_t placed = p.place(onset / frame * frame, frame);
        EXPECT_NEAR(double(placed), double(onset), 0.25 * frame) << c.name;
        // Frames laid anywhere within a frame or two of the onset lead to the same sample.
        for (int64_t guess = -2 * int64_t(frame); guess <= 2 * int64_t(frame); guess += 17)
            EXPECT_EQ(p.place(uint64_t(int64_t(onset) + guess), frame), placed) << c.name << " from " << guess;
    }
}

TEST(StartPlacement, LeavesAStartInFaintNoiseAndOneWithTooLittleKeptAroundIt) {
    // Finger noise 30 dB under the note, for 20 ms before it: no sample near the start found in
    // it is within 20 dB of the note.
    std::vector<float> x(48000, 0.0f);
    for (std::size_t n = 19000; n < 20000; ++n) x[n] = 0.015f * float(std::sin(double(n) * 2.3));
    add_tone(x, 20000, 55.0, 0.5);
    const StartPlacement p = placement_of(x);
    EXPECT_EQ(p.place(19200, frame), 19200u);
    // Too close to the first sample kept, or to the last one added.
    EXPECT_EQ(p.place(100, frame), 100u);
    EXPECT_EQ(p.place(47950, frame), 47950u);
}

} // namespace
} // namespace dsp::test
