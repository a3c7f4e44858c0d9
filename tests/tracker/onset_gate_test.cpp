// Onset gate: linear thresholds that decide exactly as the dB comparisons would, the 6 dB
// hysteresis band, and the 20 ms hold counted only on samples below the lower level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/onset_gate.h"

namespace dsp::test {
namespace {

using Change = dsp::OnsetGate::Change;

float level_db(float envelope) { return 20.0f * std::log10(std::max(envelope, 1e-9f)); }
float db_to_linear(float db) { return std::pow(10.0f, db / 20.0f); }

// 48 kHz: 30 ms release, 960 samples of hold.
constexpr float release_48k = 0.9993058f;
constexpr uint64_t hold_48k = 960;

TEST(OnsetGate, ThresholdsDecideAsTheLevelComparisonsWould) {
    dsp::OnsetGate gate(release_48k, hold_48k, -42.0f);
    std::vector<float> levels;
    for (float db = -60.0f; db <= -20.0f; db += 0.37f) levels.push_back(db);
    for (float db : {-42.0f, -60.0f, -20.0f, -48.5f, -100.0f, -179.0f, -190.0f, 0.0f, 12.0f}) levels.push_back(db);
    for (const float gate_db : levels) {
        gate.set_level(gate_db);
        // Every float within 300 ulps of each threshold, on both sides.
        for (const float t : {gate.open_threshold(), gate.close_threshold()}) {
            float e = t;
            for (int i = 0; i < 300 && e > 0.0f; ++i) e = std::nextafter(e, 0.0f);
            for (int i = 0; i < 600; ++i, e = std::nextafter(e, 1.0f)) {
                ASSERT_EQ(level_db(e) > gate_db, e >= gate.open_threshold()) << gate_db << " dB, envelope " << e;
                ASSERT_EQ(level_db(e) < gate_db - 6.0f, e < gate.close_threshold()) << gate_db << " dB, envelope " << e;
            }
        }
    }
}

TEST(OnsetGate, NaNLevelNeitherOpensNorCloses) {
    dsp::OnsetGate gate(release_48k, 0, -42.0f);
    gate.process(1.0f);
    ASSERT_TRUE(gate.is_open());
    gate.set_level(std::nanf(""));
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(gate.process(0.0f), Change::None);
    gate.reset();
    EXPECT_EQ(gate.process(1.0f), Change::None);
}

TEST(OnsetGate, LevelsInsideTheHysteresisBandChangeNothing) {
    dsp::OnsetGate gate(release_48k, hold_48k, -42.0f);
    const float in_band = db_to_linear(-45.0f); // gate -42 dB, lower level -48 dB
    for (int i = 0; i < 480000; ++i) ASSERT_EQ(gate.process(in_band), Change::None) << "closed gate opened";
    ASSERT_EQ(gate.process(db_to_linear(-41.0f)), Change::Opened);
    for (int i = 0; i < 480000; ++i) ASSERT_EQ(gate.process(in_band), Change::None) << "open gate closed";
    EXPECT_TRUE(gate.is_open());
}

// Feeds magnitudes and checks every open and close against the rules stated on the envelope:
// open on the first sample above the gate level while closed; close on the (hold + 1)-th sample
// below the lower level counted since the last sample above the gate level.
void check_against_rules(const std::vector<float>& input, uint64_t hold, int expected_closes) {
    dsp::OnsetGate gate(release_48k, hold, -42.0f);
    bool open = false;
    uint64_t below_since_above = 0;
    int closes = 0;
    for (std::size_t n = 0; n < input.size(); ++n) {
        const Change c = gate.process(input[n]);
        const float level = level_db(gate.envelope());
        Change expected = Change::None;
        if (level > -42.0f) {
            below_since_above = 0;
            if (!open) expected = Change::Opened;
            open = true;
        } else if (level < -48.0f && open) {
            if (++below_since_above == hold + 1) {
                expected = Change::Closed;
                open = false;
                below_since_above = 0;
            }
        }
        ASSERT_EQ(c, expected) << "sample " << n;
        if (c == Change::Closed) ++closes;
    }
    EXPECT_EQ(closes, expected_closes);
}

std::vector<float> script(std::initializer_list<std::pair<float, int>> runs) {
    std::vector<float> out;
    for (const auto& [db, samples] : runs) out.insert(out.end(), samples, db <= -200.0f ? 0.0f : db_to_linear(db));
    return out;
}

TEST(OnsetGate, HoldCountsOnlySamplesBelowTheLowerLevel) {
    constexpr float off = -300.0f; // silence
    // Plain release: open, decay through the band, hold, close.
    check_against_rules(script({{-41.0f, 1}, {off, 3000}}), hold_48k, 1);
    // In-band samples during the count do not count; a sample above the gate re-arms the hold.
    check_against_rules(script({{-41.0f, 1},
                                {off, 1500},
                                {-45.0f, 200},
                                {off, 400},
                                {-47.0f, 1},
                                {off, 500},
                                {-41.5f, 1},
                                {off, 1200},
                                {-30.0f, 1},
                                {off, 6000},
                                {-20.0f, 10},
                                {off, 8000}}),
                        hold_48k, 2);
    // Without hold the gate closes on the first sample below the lower level.
    check_against_rules(script({{-41.0f, 1}, {off, 2000}, {-10.0f, 1}, {off, 8000}}), 0, 2);
}

TEST(OnsetGate, ClosesAfterExactlyTheHoldPlusOneBelowSamples) {
    dsp::OnsetGate gate(release_48k, hold_48k, -42.0f);
    ASSERT_EQ(gate.process(db_to_linear(-40.0f)), Change::Opened);
    uint64_t below = 0;
    for (int n = 0; n < 10000; ++n) {
        const Change c = gate.process(0.0f);
        if (level_db(gate.envelope()) < -48.0f) ++below;
        if (c == Change::Closed) break;
    }
    EXPECT_EQ(below, hold_48k + 1);
    EXPECT_FALSE(gate.is_open());
}

} // namespace
} // namespace dsp::test
