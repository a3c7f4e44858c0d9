// YIN estimate: the fast difference function against the direct sum, the whole estimate against a
// direct reference YIN, and the pitch accuracy a listener would notice (cents, octave errors).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/yin.h"
#include "signals.h"
#include "yin_reference.h"

namespace dsp::test {
namespace {

// Window and lag table as the tracker sizes them at 48 kHz: Fe 6000 Hz, L 200, N 403.
constexpr float fe = 6000.0f;
constexpr std::size_t longest_lag = 200;
constexpr std::size_t window_size = 2 * longest_lag + 3;
constexpr std::size_t lag_table_size = longest_lag + 4;

std::optional<dsp::PitchEstimate> estimate(const std::vector<float>& window, std::size_t lags = lag_table_size,
                                           float rate = fe) {
    std::vector<float> table(lags, -7.0f);
    return dsp::estimate_pitch(window, table, rate, 30.0f, 500.0f);
}

float cents(float hz, float expected_hz) { return 1200.0f * std::log2(hz / expected_hz); }

TEST(YinDifference, MatchesTheDirectSumForEveryLagBlockShape) {
    const std::vector<float> noise = fixtures::noise(600, 1.0f, 7);
    struct Case {
        std::size_t integration, first_lag, lag_count;
    };
    // Full tracker range, block-sized, 4-lag tails and scalar tails.
    for (const Case c : {Case{202, 1, 201}, Case{202, 1, 16}, Case{202, 17, 5}, Case{150, 3, 35}, Case{9, 1, 3},
                         Case{202, 190, 12}, Case{1, 1, 1}, Case{30, 1, 32}, Case{22, 5, 48}}) {
        // Exactly as long as the function may read, so a sanitised build catches overreads.
        const std::vector<float> x(noise.begin(),
                                   noise.begin() + static_cast<long>(c.integration + c.first_lag + c.lag_count - 1));
        std::vector<float> out(c.lag_count), portable(c.lag_count);
        dsp::yin_difference(x.data(), c.integration, c.first_lag, c.lag_count, out.data());
        dsp::yin_difference_portable(x.data(), c.integration, c.first_lag, c.lag_count, portable.data());
        for (std::size_t i = 0; i < c.lag_count; ++i) {
            const float direct = reference::difference(x.data(), c.integration, c.first_lag + i);
            // Same order of summation per lag: equal up to float rounding (bit-equal without FMA).
            EXPECT_NEAR(out[i], direct, 1e-6f * direct)
                << "integration " << c.integration << " lag " << c.first_lag + i;
            // The kernel the processor gets changes nothing.
            EXPECT_EQ(out[i], portable[i]) << "integration " << c.integration << " lag " << c.first_lag + i;
        }
    }
}

TEST(YinEstimate, AgreesWithTheDirectReference) {
    std::vector<std::vector<float>> windows;
    for (float hz : {30.0f, 31.7f, 44.0f, 55.0f, 61.7f, 98.0f, 146.8f, 220.0f, 330.0f, 499.0f})
        windows.push_back(fixtures::sine(hz, fe, window_size, 0.4, 0.7));
    for (float hz : {41.2f, 55.0f, 87.3f}) windows.push_back(fixtures::bass_tone(hz, fe, window_size));
    // Weaker and weaker odd harmonics: the dip at half the period deepens through 0.35 and 0.15.
    for (double f1 = 0.2; f1 < 0.42; f1 += 0.01)
        windows.push_back(fixtures::harmonic_tone(60.0, fe, window_size, {{f1, 0}, {1.0, 0}, {f1 * 0.5, 0}}));
    // Noisier and noisier sines: the deepest dip rises through 0.15 and 0.35.
    for (float level = 0.2f; level < 0.6f; level += 0.025f) {
        auto w = fixtures::sine(80.0, fe, window_size);
        const auto n = fixtures::noise(window_size, level, 3);
        for (std::size_t k = 0; k < window_size; ++k) w[k] += n[k];
        windows.push_back(w);
    }
    for (uint32_t seed : {1u, 2u, 3u}) windows.push_back(fixtures::noise(window_size, 0.3f, seed));
    windows.push_back(fixtures::silence(window_size));
    windows.push_back(fixtures::sine(110.0, fe, window_size, 1e-6)); // under the energy floor
    windows.push_back(std::vector<float>(window_size, 0.25f));       // DC: no dips
    auto half = fixtures::sine(70.0, fe, window_size);
    std::fill(half.begin(), half.begin() + 200, 0.0f); // tone entering mid-window
    windows.push_back(half);

    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto fast = estimate(windows[i]);
        const auto direct = reference::yin(windows[i], lag_table_size, fe, 30.0f, 500.0f);
        ASSERT_EQ(fast.has_value(), direct.has_value()) << "window " << i;
        if (!fast) continue;
        EXPECT_NEAR(fast->frequency_hz, direct->frequency_hz, 1e-5f * direct->frequency_hz) << "window " << i;
        EXPECT_NEAR(fast->confidence, direct->confidence, 1e-5f) << "window " << i;
    }
}

TEST(YinEstimate, CleanSinesWithinAFewCentsAcrossTheBassRange) {
    struct Rate {
        float fe;
        std::size_t longest_lag;
    };
    // Analysis rates at 48 kHz, 44.1 kHz and 8 kHz.
    for (const Rate r : {Rate{6000.0f, 200}, Rate{6300.0f, 210}, Rate{8000.0f, 267}}) {
        for (double hz = 30.0; hz <= 500.0; hz *= 1.0905) { // about 1.5 semitone steps, off the lag grid
            const auto window = fixtures::sine(hz, r.fe, 2 * r.longest_lag + 3, 0.5, hz * 0.01);
            const auto est = estimate(window, r.longest_lag + 4, r.fe);
            ASSERT_TRUE(est.has_value()) << hz << " Hz at " << r.fe;
            // The parabola's bias grows as the period gets shorter: under a cent up to 150 Hz
            // (a lag of 40 or more), a few cents at the top of the range.
            const float limit = hz < 150.0 ? 1.0f : 6.0f;
            EXPECT_LT(std::fabs(cents(est->frequency_hz, static_cast<float>(hz))), limit) << hz << " Hz at " << r.fe;
            EXPECT_GT(est->confidence, 0.9f);
        }
    }
}

TEST(YinEstimate, BassToneWithAWeakFundamentalKeepsItsOctave) {
    for (double hz : {32.7, 41.2, 55.0, 73.4, 98.0, 146.8}) {
        const auto est = estimate(fixtures::bass_tone(hz, fe, window_size));
        ASSERT_TRUE(est.has_value()) << hz;
        EXPECT_LT(std::fabs(cents(est->frequency_hz, static_cast<float>(hz))), 10.0f) << hz << " Hz";
        EXPECT_GE(est->confidence, 0.5f) << hz;
    }
}

TEST(YinEstimate, NoPitchInDegenerateWindows) {
    const auto tone = fixtures::sine(100.0, fe, window_size);
    EXPECT_FALSE(estimate(fixtures::silence(window_size)).has_value());
    EXPECT_FALSE(estimate(fixtures::noise(window_size, 0.5f, 11)).has_value());
    // Too short for the longest lag, and lag tables too small for the range.
    EXPECT_FALSE(estimate(std::vector<float>(tone.begin(), tone.begin() + 300)).has_value());
    EXPECT_FALSE(estimate(tone, 14).has_value());
    EXPECT_FALSE(estimate(tone, 2).has_value());
    // Non-finite samples: no pitch, and no work outside the buffers.
    auto bad = tone;
    bad[17] = std::nanf("");
    EXPECT_FALSE(estimate(bad).has_value());
    bad[17] = INFINITY;
    EXPECT_FALSE(estimate(bad).has_value());
}

TEST(YinEstimate, NoteNumbersFollowMidi) {
    EXPECT_FLOAT_EQ(dsp::note_from_hz(440.0f), 69.0f);
    EXPECT_NEAR(dsp::note_from_hz(55.0f), 33.0f, 1e-5f);
    EXPECT_NEAR(dsp::note_from_hz(466.16376f), 70.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(dsp::note_from_hz(0.0f))); // clamped at 0.001 Hz
}

} // namespace
} // namespace dsp::test
