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

// 40 parts, four of them below the gate: the history holds the newest 32 over it, oldest first,
// each run of parts below the gate counted with the part after it (or, at the end, as the run
// since the newest part); the spreads use the newest 16.
TEST(PartStats, HistoryRingAndNewest16OverGate) {
    Settings settings = midi_notes();
    settings.range = 24.0f;
    Leveller e = make_engine(48000.0f, 1, settings);
    std::vector<double> levels(20, -35.0);                      // old parts, outside the newest 16
    for (double v : {-26.0, -26.0, -26.0}) levels.push_back(v); // the oldest three of the 16
    for (int i = 0; i < 13; ++i) levels.push_back(i % 2 ? -14.0 : -20.0);
    // Parts below the gate among the newest (two in a row, one alone) and one more at the end.
    levels.insert(levels.begin() + 25, -70.0);
    levels.insert(levels.begin() + 26, -66.0);
    levels.insert(levels.begin() + 35, -75.0);
    levels.push_back(-72.0);
    ASSERT_EQ(levels.size(), 40u);

    std::vector<Step> steps;
    for (double v : levels) steps.push_back(part(v));
    const Snapshot s = play(e, steps);

    std::vector<double> over;
    for (double v : levels)
        if (v > -48.0) over.push_back(v);
    ASSERT_EQ(over.size(), 36u);
    ASSERT_EQ(s.part_count, 32u);
    for (size_t i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(s.history[i].loudness_in, over[4 + i], 0.1);
        EXPECT_EQ(s.history[i].target_lufs, -14.0f);
    }
    // levels[25..26] come before over[25], levels[35] before over[33]: history 21 and 29.
    for (size_t i = 0; i < 32; ++i) {
        const uint32_t expected = i == 21 ? 2u : i == 29 ? 1u : 0u;
        EXPECT_EQ(s.history[i].quiet_before.parts, expected) << i;
    }
    EXPECT_NEAR(s.history[21].quiet_before.loudest_lufs, -66.0, 0.1) << "the louder of the two";
    EXPECT_NEAR(s.history[29].quiet_before.loudest_lufs, -75.0, 0.1);
    EXPECT_EQ(s.quiet_since.parts, 1u);
    EXPECT_NEAR(s.quiet_since.loudest_lufs, -72.0, 0.1);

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
    // The part below the gate at the end kept the last gain, which is the gain now.
    EXPECT_NEAR(s.gain_now_db, s.history[31].gain_db, 1e-5f);
}

// Silence on a grid (a part every beat at 120 BPM, 16 s of it) leaves the parts before it in the
// history: the silent parts are one run after the newest part, and one run before the part that
// follows them. The gain in force, kept through the silence, is the last part's, as the output
// carries it.
TEST(PartStats, SilenceKeepsThePartsBeforeIt) {
    Settings settings;
    settings.segment = Segment::Grid;
    settings.grid = Grid::Quarter;
    Leveller e = make_engine(48000.0f, 1, settings);
    const float loud = sine_amplitude_for_lufs(-20.0);
    const std::vector<float> tone = stepped_sine({{48000 * 3, loud}});
    const std::vector<float> silence(48000 * 16, 0.0f);
    const RunResult tone_run = run(e, tone);
    const RunResult quiet = run(e, silence);
    const Snapshot during = quiet.last;
    // The tone's parts, and the one it ended in, which closed in the silence.
    ASSERT_GE(during.part_count, 6u);
    EXPECT_LE(during.part_count, 7u);
    EXPECT_GE(during.quiet_since.parts, 30u);
    EXPECT_LT(during.quiet_since.loudest_lufs, -100.0f);
    const float kept = during.history[during.part_count - 1].gain_db;
    EXPECT_NEAR(during.gain_now_db, kept, 1e-4f);
    EXPECT_NEAR(kept, 6.0f, 0.5f);
    // What the output carries at the end of the tone, heard after the lookahead.
    const std::size_t last = tone.size() - 1;
    const float carried = quiet.left[e.latency_samples() - 1] / tone[last];
    EXPECT_NEAR(20.0f * std::log10(std::fabs(carried)), kept, 0.01f);
    (void)tone_run;

    const Snapshot after = run(e, tone).last;
    ASSERT_GT(after.part_count, during.part_count);
    const uint64_t first_after = during.part_count;
    EXPECT_EQ(after.history[first_after].quiet_before.parts, during.quiet_since.parts);
    EXPECT_EQ(after.quiet_since.parts, 0u);
}

// Each part keeps the target it was levelled toward; the spread after levelling is of each
// part's distance from its own target, so a new target does not spread the older parts.
TEST(PartStats, PartsKeepTheirOwnTarget) {
    Settings settings = midi_notes();
    Leveller e = make_engine(48000.0f, 1, settings);
    play(e, {part(-20), part(-26), part(-17)}); // all land on -14
    settings.target = -20.0f;
    ASSERT_EQ(e.apply_settings(settings), std::nullopt);
    const Snapshot s = play(e, {part(-24), part(-18)}); // both land on -20
    ASSERT_EQ(s.part_count, 5u);
    const float targets[] = {-14.0f, -14.0f, -14.0f, -20.0f, -20.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.history[i].target_lufs, targets[i]) << i;
        EXPECT_NEAR(s.history[i].loudness_in + s.history[i].gain_db, targets[i], 0.1) << i;
    }
    EXPECT_NEAR(s.spread_out, 0.0f, 0.05f) << "every part sits on its own target";
    EXPECT_GT(s.spread_in, 2.0f);

    // A part the range holds back from its target is off it by what was held back.
    settings.range = 2.0f;
    ASSERT_EQ(e.apply_settings(settings), std::nullopt);
    const Snapshot held = play(e, {part(-30)}); // wants +10, gets +2: 8 dB short
    // Newest 6 deviations: five at 0, one at -8.
    const double mean = -8.0 / 6.0, mean_sq = 64.0 / 6.0;
    EXPECT_NEAR(held.spread_out, std::sqrt(mean_sq - mean * mean), 0.05);
}

// The input counts as heard while it peaks over the gate and for half a second after, whether or
// not it makes parts; a reset forgets it.
TEST(PartStats, InputHeardOverTheGate) {
    Leveller e = make_engine(48000.0f, 1, midi_notes()); // no notes come: no parts
    EXPECT_FALSE(e.snapshot().input_heard);
    struct Case {
        const char* what;
        float amplitude;
        uint64_t frames;
        bool heard;
    };
    const Case cases[] = {
        {"a tone over the gate", sine_amplitude_for_lufs(-30.0), 4800, true},
        {"just after it stopped", 0.0f, 12000, true},
        {"half a second after", 0.0f, 12100, false},
        {"a tone under the gate", sine_amplitude_for_lufs(-60.0), 48000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run(e, stepped_sine({{c.frames, c.amplitude}}));
        EXPECT_EQ(r.last.input_heard, c.heard);
        EXPECT_EQ(r.last.part_count, 0u);
    }
    run(e, stepped_sine({{4800, sine_amplitude_for_lufs(-30.0)}}));
    ASSERT_TRUE(e.snapshot().input_heard);
    e.reset();
    EXPECT_FALSE(e.snapshot().input_heard);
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
