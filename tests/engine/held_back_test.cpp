// Parts that Range held back from the target: the gain decision says so, and the history
// carries it with each part's number for the editor.

#include <gtest/gtest.h>

#include "core/part_gain.h"
#include "engine_fixture.h"

namespace stavel::test {
namespace {

TEST(HeldBack, OnlyWhenRangeCutTheCorrectionShort) {
    struct Case {
        const char* name;
        float amount, range, loudness;
        bool held_back;
    };
    const Case cases[] = {
        {"inside the range", 100, 12, -20, false},
        {"exactly at the range", 100, 6, -20, false},
        {"boost past the range", 100, 12, -30, true},
        {"cut past the range", 100, 12, -1, true},
        {"half the amount stays inside", 50, 12, -30, false},
        {"range 0 holds every correction", 100, 0, -20, true},
        {"a part on the target needs nothing", 100, 0, -14, false},
        {"under the gate nothing is decided", 100, 0, -60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.target = -14;
        s.amount = c.amount;
        s.range = c.range;
        s.gate = -48;
        EXPECT_EQ(decide_gain(c.loudness, s, 0.0f).held_back, c.held_back);
    }
}

TEST(HeldBack, TheHistoryCarriesItWithThePartsNumbers) {
    Settings s = midi_notes();
    s.range = 3;
    Leveller e = make_engine(48000.0f, 1, s);
    constexpr uint64_t part_frames = 9000;
    for (const double lufs : {-15.0, -30.0, -70.0, -13.0}) { // the third is under the gate
        const std::vector<float> tone = stepped_sine({{part_frames, sine_amplitude_for_lufs(lufs)}});
        run(e, tone, {}, note_ons({0}));
    }
    Snapshot snap = e.snapshot();
    ASSERT_EQ(snap.part_count, 3u);
    EXPECT_FALSE(snap.history[0].held_back);
    EXPECT_TRUE(snap.history[1].held_back);
    EXPECT_FALSE(snap.history[2].held_back);
    // Numbered among the parts over the gate, from 1; a reset counts from 1 again.
    EXPECT_EQ(snap.history[0].number, 1u);
    EXPECT_EQ(snap.history[2].number, 3u);
    e.reset();
    run(e, stepped_sine({{part_frames, sine_amplitude_for_lufs(-20.0)}}), {}, note_ons({0}));
    snap = e.snapshot();
    ASSERT_EQ(snap.part_count, 1u);
    EXPECT_EQ(snap.history[0].number, 1u);
}

} // namespace
} // namespace stavel::test
