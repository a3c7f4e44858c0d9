// Input the host should never send but sometimes does: NaN and infinite samples are taken as 0
// on every path, and nothing subnormal reaches the output.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "engine_fixture.h"

namespace stavel::test {
namespace {

// A bass burst, a NaN, +inf and -inf inside it, then a second burst: every output sample is
// finite, the bad samples leave as exact zeros (also fully bypassed), and the tracker and the
// measurement still find and measure the second burst.
TEST(BadInput, NonFiniteSamplesAreZeroOnEveryPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool bypass : {false, true}) {
        SCOPED_TRACE(bypass ? "bypassed" : "processed");
        Settings s = audio_notes();
        s.bypass = bypass;
        Leveller e = make_engine(48000.0f, 2, s);
        const uint32_t latency = e.latency_samples();

        // Bursts of 300 ms at 4800 and 33600, the second a copy of the first.
        std::vector<float> left(33600 + 14400 + latency, 0.0f);
        for (size_t n = 0; n < 14400; ++n) {
            const double ph = 2.0 * std::numbers::pi * 55.0 * static_cast<double>(n) / 48000.0;
            left[4800 + n] = 0.1f * static_cast<float>(std::sin(ph) + 0.4 * std::sin(2.0 * ph));
            left[33600 + n] = left[4800 + n];
        }
        std::vector<float> right = left;
        const size_t bad = 4800 + 2000;
        left[bad] = nan;
        right[bad + 10] = inf;
        left[bad + 20] = -inf;
        right[bad + 20] = nan;

        const RunResult r = run(e, left, right);
        for (size_t n = 0; n < r.left.size(); ++n) {
            ASSERT_TRUE(std::isfinite(r.left[n]) && std::isfinite(r.right[n])) << n;
        }
        EXPECT_EQ(r.left[bad + latency], 0.0f);
        EXPECT_EQ(r.right[bad + 10 + latency], 0.0f);
        EXPECT_EQ(r.left[bad + 20 + latency], 0.0f);
        EXPECT_EQ(r.right[bad + 20 + latency], 0.0f);
        EXPECT_NE(r.right[bad + latency], 0.0f); // the other channel is untouched

        ASSERT_EQ(r.last.part_count, 2u);
        EXPECT_TRUE(std::isfinite(r.last.history[0].loudness_in));
        EXPECT_NEAR(r.last.history[1].loudness_in, r.last.history[0].loudness_in, 0.2f);
        EXPECT_TRUE(std::isfinite(r.last.gain_now_db));
    }
}

// Subnormal input, and normal input that a cut would make subnormal, leave as 0; the output
// never holds a subnormal value.
TEST(BadInput, NoSubnormalOutput) {
    Settings s = midi_notes();
    s.output = -12.0f;
    Leveller e = make_engine(48000.0f, 2, s);
    const float tiny_normal = std::numeric_limits<float>::min() * 1.5f;
    const float subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    ASSERT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL);
    std::vector<float> left(e.latency_samples() + 100, tiny_normal);
    std::vector<float> right(left.size(), subnormal);
    const RunResult r = run(e, left, right);
    for (size_t n = 0; n < r.left.size(); ++n) {
        ASSERT_NE(std::fpclassify(r.left[n]), FP_SUBNORMAL) << n;
        ASSERT_NE(std::fpclassify(r.right[n]), FP_SUBNORMAL) << n;
    }
    EXPECT_EQ(r.left.back(), 0.0f); // 1.5 x min x 0.25 would be subnormal
    EXPECT_EQ(r.right.back(), 0.0f);
}

// Huge finite samples (a broken host or plug-in upstream) are limited at the input, so no filter
// or tracker state overflows: a normal burst afterwards is still found and measured.
TEST(BadInput, HugeSamplesDoNotPoisonTheStates) {
    Settings s = audio_notes();
    s.measure_from = 80.0f; // the measurement high-pass runs too
    Leveller e = make_engine(48000.0f, 2, s);
    std::vector<float> left(48000 * 2, 0.0f);
    for (size_t n = 4800; n < 9600; ++n) left[n] = (n < 7200 ? 3.0e38f : (n % 2 ? 1.0f : -1.0f) * 3.0e38f);
    for (size_t n = 0; n < 14400; ++n)
        left[48000 + n] = 0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 55.0 * double(n) / 48000.0));
    std::vector<float> right = left;
    const RunResult r = run(e, left, right);
    for (size_t n = 0; n < r.left.size(); ++n) ASSERT_TRUE(std::isfinite(r.left[n]) && std::isfinite(r.right[n])) << n;
    ASSERT_GE(r.last.part_count, 1u);
    const PartRecord& newest = r.last.history[r.last.part_count - 1];
    EXPECT_TRUE(std::isfinite(newest.loudness_in));
    EXPECT_TRUE(std::isfinite(r.last.gain_now_db));
}

} // namespace
} // namespace stavel::test
