// The finder's stages on their own: level envelopes, running floor and loud level, rises, the
// spectral flux and the pitch track.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/level_tracks.h"
#include "dsp/pitch_hops.h"
#include "dsp/recent_events.h"
#include "dsp/rise_finder.h"
#include "dsp/running_range.h"
#include "dsp/spectral_flux.h"

namespace dsp::test {
namespace {

float power_of_db(float db) { return std::pow(10.0f, db / 10.0f); }

TEST(LevelTracks, TrailingMeansRiseOnTheFrameAStepEnters) {
    LevelTracks tracks;
    tracks.size_for(256);
    for (int k = 0; k < 100; ++k) tracks.add({power_of_db(-60.0f), power_of_db(-60.0f), power_of_db(-60.0f)});
    for (int k = 0; k < 40; ++k) tracks.add({power_of_db(-20.0f), power_of_db(-20.0f), power_of_db(-20.0f)});
    EXPECT_NEAR(tracks.pluck()[99], -60.0f, 0.05f);
    EXPECT_GT(tracks.pluck()[100], -24.0f); // half the 2 ms window: 3 dB under the new level
    EXPECT_NEAR(tracks.pluck()[101], -20.0f, 0.05f);
    EXPECT_NEAR(tracks.body()[103], -20.0f, 0.05f);
    EXPECT_LT(tracks.whole()[100], -30.0f); // a sixteenth of the 16 ms window
    EXPECT_NEAR(tracks.whole()[115], -20.0f, 0.05f);
    EXPECT_LT(tracks.steady()[115], -22.0f);
    EXPECT_NEAR(tracks.steady()[131], -20.0f, 0.05f);
}

TEST(RunningRange, FloorAndLoudAreLowAndHighPercentilesThatForget) {
    RunningRange range(2000.0f);
    range.update();
    EXPECT_EQ(range.floor(), -120.0f); // nothing heard
    // 10 % of the frames quiet (-80 dB), the rest spread from -40 to -10 dB.
    for (int k = 0; k < 4000; ++k) range.add(k % 10 == 0 ? -80.0f : -40.0f + float(k % 31));
    range.update();
    EXPECT_NEAR(range.floor(), -80.0f, 0.5f);
    EXPECT_NEAR(range.loud(), -11.0f, 1.5f);
    // Louder music later: the estimates follow within a few memory times.
    for (int k = 0; k < 10000; ++k) range.add(k % 10 == 0 ? -50.0f : -20.0f + float(k % 21));
    range.update();
    EXPECT_NEAR(range.floor(), -50.0f, 0.5f);
    EXPECT_NEAR(range.loud(), -1.0f, 1.5f);
}

// A level track from a list of (frames, dB) segments.
FrameRing<float> level_track(std::initializer_list<std::pair<int, float>> segments) {
    FrameRing<float> level;
    level.size_for(1024, segments.begin()->second); // the first level held from before
    int k = 0;
    for (auto [frames, db] : segments)
        for (int i = 0; i < frames; ++i) level[k++] = db;
    return level;
}

TEST(RiseFinder, FindsOneRisePerStepAndNoneInAFlickerOrARamp) {
    struct Case {
        const char* name;
        FrameRing<float> level;
        std::vector<int64_t> expected;
    };
    // A level flickering by 4 dB every 5 frames, as a low note's upper band does.
    FrameRing<float> flicker;
    flicker.size_for(1024, -30.0f);
    for (int k = 0; k < 600; ++k) flicker[k] = k % 10 < 5 ? -30.0f : -34.0f;
    FrameRing<float> ramp;
    ramp.size_for(1024, -60.0f);
    for (int k = 0; k < 600; ++k) ramp[k] = -60.0f + 0.05f * float(k); // 1 dB per 20 ms
    const Case cases[] = {
        {"step", level_track({{200, -60.0f}, {300, -20.0f}}), {200}},
        {"two steps", level_track({{200, -60.0f}, {100, -30.0f}, {100, -10.0f}}), {200, 300}},
        {"too small", level_track({{200, -60.0f}, {300, -57.0f}}), {}},
        {"under the least level", level_track({{200, -90.0f}, {300, -75.0f}}), {}},
        {"flicker", std::move(flicker), {}},
        {"ramp", std::move(ramp), {}},
    };
    for (const Case& c : cases) {
        RiseFinder finder(4, 5.0f, true);
        RecentEvents<16> rises;
        for (int64_t newest = 40; newest < 600; ++newest) finder.advance(c.level, newest, -70.0f, rises);
        ASSERT_EQ(rises.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < rises.size(); ++i)
            EXPECT_NEAR(double(rises[i].frame), double(c.expected[i]), 1.0) << c.name;
    }
}

std::vector<float> tone(double hz, std::size_t samples, double rate, double amplitude) {
    std::vector<float> out(samples);
    for (std::size_t n = 0; n < samples; ++n)
        out[n] = float(amplitude * (std::sin(2.0 * std::numbers::pi * hz * double(n) / rate) +
                                    0.5 * std::sin(4.0 * std::numbers::pi * hz * double(n) / rate)));
    return out;
}

TEST(SpectralFlux, PeaksWhereANewNoteEntersAndStaysLowOnAHeldOne) {
    // At the analysis rate: a held 55 Hz note, then a 98 Hz note over it.
    constexpr double rate = 6000.0;
    std::vector<float> x = tone(55.0, 12000, rate, 0.2);
    const std::vector<float> second = tone(98.0, 6000, rate, 0.3);
    for (std::size_t n = 0; n < second.size(); ++n) x[6000 + n] += second[n];
    SpectralFlux flux;
    float held_peak = 0.0f, new_peak = 0.0f;
    for (std::size_t n = 0; n < x.size(); ++n) {
        if (!flux.add(x[n])) continue;
        if (n > 2000 && n < 6000) held_peak = std::max(held_peak, flux.flux());
        if (n >= 6000 && n < 6400) new_peak = std::max(new_peak, flux.flux());
    }
    EXPECT_LT(held_peak, 0.2f);
    EXPECT_GT(new_peak, 10.0f * std::max(held_peak, 0.1f));
}

TEST(PitchHops, ReadsTheKeyOfAHeldNoteAndNoneInSilence) {
    constexpr double rate = 6000.0;
    PitchHops pitch(float(rate), 8, 48);
    for (float x : std::vector<float>(1000, 0.0f)) pitch.add(x);
    EXPECT_EQ(pitch.estimate(), no_pitch);
    EXPECT_EQ(pitch.period(), 0u);
    for (const double hz : {41.2, 55.0, 110.0, 196.0}) {
        for (float x : tone(hz, 1000, rate, 0.3)) pitch.add(x);
        const float key = pitch.estimate();
        EXPECT_NEAR(key, 69.0 + 12.0 * std::log2(hz / 440.0), 0.1) << hz;
        EXPECT_NEAR(double(pitch.period()), rate / hz, 1.0) << hz;
    }
}

} // namespace
} // namespace dsp::test
