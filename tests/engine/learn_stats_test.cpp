// LEARN, the history of the last 32 parts, and the spreads the editor shows. Parts are 997 Hz
// tone pieces, each started by a MIDI note and long enough to close (span + 100 ms) within its
// own piece, so an action between two pieces comes after the first has closed.

#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace stavel::test {
namespace {

constexpr uint64_t part_frames = 9000;

// One step of a scenario: a part at `lufs`, or an action between parts.
struct Step {
    enum Kind { Part, Arm, Reset } kind;
    double lufs = 0.0;
};
Step part(double lufs) { return {Step::Part, lufs}; }
const Step arm{Step::Arm};
const Step reset_engine{Step::Reset};

Snapshot play(Leveller& e, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.kind == Step::Arm) {
            e.arm_learn();
        } else if (s.kind == Step::Reset) {
            e.reset();
        } else {
            const std::vector<float> tone = stepped_sine({{part_frames, sine_amplitude_for_lufs(s.lufs)}});
            run(e, tone, {}, note_ons({0}));
        }
    }
    return e.snapshot();
}

TEST(PartStats, NoPartYet) {
    Leveller e = make_engine(48000.0f, 1, midi_notes());
    const Snapshot s = e.snapshot();
    EXPECT_EQ(s.part_count, 0u);
    EXPECT_TRUE(std::isnan(s.spread_in));
    EXPECT_TRUE(std::isnan(s.spread_out));
    EXPECT_EQ(s.gain_now_db, 0.0f);
    EXPECT_TRUE(std::isnan(s.learned_lufs));
    EXPECT_EQ(s.learn_count, 0u);
    EXPECT_FALSE(s.learn_armed);
    EXPECT_EQ(s.sample_rate, 48000.0f);
    for (const PartRecord& r : s.history) EXPECT_EQ(r, PartRecord{});
}

// Target -14: parts at -20 and -14 LUFS get +6 and 0 dB, so the spread is 3 dB before levelling
// and none after.
TEST(PartStats, SpreadBeforeAndAfter) {
    Leveller e = make_engine(48000.0f, 1, midi_notes());
    const Snapshot s = play(e, {part(-20), part(-14)});
    ASSERT_EQ(s.part_count, 2u);
    EXPECT_NEAR(s.spread_in, 3.0f, 0.02f);
    EXPECT_NEAR(s.spread_out, 0.0f, 0.02f);
}

// 40 parts: the history holds the newest 32 of any kind, oldest first; the spreads use the
// newest 16 over the gate, skipping parts below it without counting them.
TEST(PartStats, HistoryRingAndNewest16OverGate) {
    Settings settings = midi_notes();
    settings.range = 24.0f;
    Leveller e = make_engine(48000.0f, 1, settings);
    std::vector<double> levels(20, -35.0);                      // old parts, outside the newest 16
    for (double v : {-26.0, -26.0, -26.0}) levels.push_back(v); // the oldest three of the 16
    for (int i = 0; i < 13; ++i) levels.push_back(i % 2 ? -14.0 : -20.0);
    // Three parts below the gate among the newest, and one more at the end.
    levels.insert(levels.begin() + 25, -70.0);
    levels.insert(levels.begin() + 30, -70.0);
    levels.insert(levels.begin() + 35, -70.0);
    levels.push_back(-70.0);
    ASSERT_EQ(levels.size(), 40u);

    std::vector<Step> steps;
    for (double v : levels) steps.push_back(part(v));
    const Snapshot s = play(e, steps);

    ASSERT_EQ(s.part_count, 32u);
    for (size_t i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(s.history[i].loudness_in, levels[8 + i], 0.1);
        EXPECT_EQ(s.history[i].below_gate, levels[8 + i] < -48.0);
    }
    // Population spread of the 16 nominal levels: three at -26, seven at -20, six at -14.
    double sum = 0, sum_sq = 0;
    for (double v : {-26.0, -26.0, -26.0}) {
        sum += v;
        sum_sq += v * v;
    }
    for (int i = 0; i < 13; ++i) {
        const double v = i % 2 ? -14.0 : -20.0;
        sum += v;
        sum_sq += v * v;
    }
    const double expected = std::sqrt(sum_sq / 16 - (sum / 16) * (sum / 16));
    EXPECT_NEAR(s.spread_in, expected, 0.03);
    EXPECT_NEAR(s.spread_out, 0.0, 0.03); // every part over the gate lands on -14
    // The part below the gate at the end kept the last gain.
    EXPECT_EQ(s.history[31].gain_db, s.history[30].gain_db);
}

TEST(Learn, Scenarios) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t learn_count;
        double learned_lufs; // NaN: none
        bool armed;
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"the next part over the gate", {part(-30), arm, part(-22), part(-10)}, 1, -22, false},
        {"a part below the gate leaves it armed", {arm, part(-70), part(-18), part(-10)}, 1, -18, false},
        {"still armed while only quiet parts come", {arm, part(-70), part(-65)}, 0, none, true},
        {"arming twice captures once", {arm, arm, part(-25), part(-12)}, 1, -25, false},
        {"two presses, two parts", {arm, part(-25), arm, part(-12)}, 2, -12, false},
        {"reset keeps the count and value, disarms", {arm, part(-25), arm, reset_engine}, 1, -25, false},
        {"learning after a reset counts on", {arm, part(-25), reset_engine, arm, part(-16)}, 2, -16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Leveller e = make_engine(48000.0f, 1, midi_notes());
        const Snapshot s = play(e, c.steps);
        EXPECT_EQ(s.learn_count, c.learn_count);
        EXPECT_EQ(s.learn_armed, c.armed);
        if (std::isnan(c.learned_lufs)) {
            EXPECT_TRUE(std::isnan(s.learned_lufs));
        } else {
            EXPECT_NEAR(s.learned_lufs, c.learned_lufs, 0.05);
        }
        // The learned value is the part's measured loudness, exactly as in the history. The
        // engine never moves the target itself.
        for (uint64_t i = 0; i < s.part_count; ++i) {
            if (std::fabs(static_cast<double>(s.history[i].loudness_in) - c.learned_lufs) < 0.05) {
                EXPECT_EQ(s.history[i].loudness_in, s.learned_lufs);
            }
        }
        EXPECT_EQ(e.settings().target, -14.0f);
    }
}

// A reset empties the history and the running part but keeps the learned value, the count and
// the tempo; the gain is back at 0 dB.
TEST(Learn, ResetKeepsLearnButClearsParts) {
    Leveller e = make_engine(48000.0f, 1, midi_notes());
    e.set_transport(true, 97.0, false, 0.0);
    const Snapshot before = play(e, {arm, part(-24), part(-20)});
    ASSERT_EQ(before.learn_count, 1u);
    ASSERT_EQ(before.part_count, 2u);
    ASSERT_GT(before.gain_now_db, 5.0f);

    e.reset();
    const Snapshot after = e.snapshot();
    EXPECT_EQ(after.part_count, 0u);
    EXPECT_EQ(after.learn_count, 1u);
    EXPECT_EQ(after.learned_lufs, before.learned_lufs);
    EXPECT_EQ(after.gain_now_db, 0.0f);
    EXPECT_EQ(after.tempo_bpm, 97.0);
    EXPECT_TRUE(std::isnan(after.spread_in));
}

} // namespace
} // namespace stavel::test
