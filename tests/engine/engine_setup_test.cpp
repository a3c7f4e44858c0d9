// Construction, lengths, settings validation and the first apply, seen from outside the engine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "engine_fixture.h"

namespace stavel::test {
namespace {

// The driver keeps the engine in a std::optional and replaces it on re-activation.
static_assert(std::is_nothrow_move_constructible_v<Leveller>);
static_assert(std::is_move_assignable_v<Leveller>);
// Code that would duplicate an engine by accident fails to compile; engines are handed over by
// moving, as make_engine does.
static_assert(!std::is_copy_constructible_v<Leveller>);

const float nan_f = std::numeric_limits<float>::quiet_NaN();
const float inf_f = std::numeric_limits<float>::infinity();

// create returns a single error, so the order of its checks is visible: 7999 Hz with 3 channels is
// wrong twice and must report the rate. The nextafter rows lie one representable float outside the
// limits, while 8000 and 384000 themselves are accepted. NaN has its own row because it compares
// false with both limits, so a plain "below or above" test would let it through.
TEST(LevellerCreate, RejectsBadRateBeforeBadChannelCount) {
    using enum EngineError;
    struct Case {
        float rate;
        uint32_t channels;
        std::optional<EngineError> error; // nothing: created
    };
    const Case cases[] = {
        {std::nextafter(min_sample_rate_hz, 0.0f), 1, UnsupportedSampleRate},
        {std::nextafter(max_sample_rate_hz, inf_f), 2, UnsupportedSampleRate},
        {7999.0f, 1, UnsupportedSampleRate},
        {384001.0f, 2, UnsupportedSampleRate},
        {nan_f, 1, UnsupportedSampleRate},
        {inf_f, 1, UnsupportedSampleRate},
        {-48000.0f, 1, UnsupportedSampleRate},
        {48000.0f, 0, UnsupportedChannelCount},
        {48000.0f, 3, UnsupportedChannelCount},
        {7999.0f, 3, UnsupportedSampleRate},
        {8000.0f, 1, std::nullopt},
        {384000.0f, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        LevellerOrError made = Leveller::create(c.rate, c.channels);
        if (!c.error) {
            ASSERT_TRUE(std::holds_alternative<Leveller>(made));
            const Leveller& e = std::get<Leveller>(made);
            EXPECT_EQ(e.sample_rate(), c.rate);
            EXPECT_EQ(e.channels(), c.channels);
        } else {
            ASSERT_TRUE(std::holds_alternative<EngineError>(made));
            EXPECT_EQ(std::get<EngineError>(made), *c.error);
        }
    }
}

// Lengths at the common rates, and an impulse that leaves the engine exactly latency frames late,
// untouched, on both channels (no part has begun yet, so the gain is unity).
TEST(LevellerCreate, LengthsAndDelayAtCommonRates) {
    struct Case {
        float rate;
        uint64_t span, measure, ramp, block, delay_line;
        uint32_t latency;
    };
    // In each row the latency is span + measure + ramp, at 48 kHz 3224 + 4800 + 240 = 8264, and
    // the delay line is one frame longer. Measure, ramp and block are 100, 5 and 10 ms, with the
    // ramp at 44.1 kHz rounded up from 220.5 to 221. A change to one length therefore moves
    // several columns.
    const Case cases[] = {
        {44100.0f, 2961, 4410, 221, 441, 7593, 7592},
        {48000.0f, 3224, 4800, 240, 480, 8265, 8264},
        {96000.0f, 6448, 9600, 480, 960, 16529, 16528},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Leveller e = make_engine(c.rate, 2);
        const EngineLengths& l = e.lengths();
        EXPECT_EQ(l.span, c.span);
        EXPECT_EQ(l.measure, c.measure);
        EXPECT_EQ(l.ramp, c.ramp);
        EXPECT_EQ(l.block, c.block);
        EXPECT_EQ(l.delay_line, c.delay_line);
        EXPECT_EQ(e.latency_samples(), c.latency);
        EXPECT_EQ(e.snapshot().latency_samples, c.latency);

        // The 100 extra frames leave room for the impulse to come out and for silence to be
        // checked after it.
        std::vector<float> left(c.latency + 100, 0.0f), right(c.latency + 100, 0.0f);
        left[3] = 0.75f;
        right[3] = -0.5f;
        const RunResult r = run(e, left, right);
        for (size_t n = 0; n < r.left.size(); ++n) {
            // Fed at frame 3, the impulse leaves at frame 8267 at 48 kHz. The values differ per
            // channel, so swapped or mixed channels would fail, and the exact comparison allows no
            // rounding on the way.
            const bool at = n == c.latency + 3;
            ASSERT_EQ(r.left[n], at ? 0.75f : 0.0f) << n;
            ASSERT_EQ(r.right[n], at ? -0.5f : 0.0f) << n;
        }
    }
}

// The right input is held at 1 throughout, so any leak into either output would show. 9000 frames
// are enough for the impulse to pass the 8264-frame latency.
TEST(LevellerCreate, MonoIgnoresRightInputAndReturnsZeroRight) {
    Leveller e = make_engine(48000.0f, 1);
    std::vector<float> left(9000, 0.0f), right(9000, 1.0f);
    left[0] = 0.5f;
    const RunResult r = run(e, left, right);
    EXPECT_EQ(r.left[e.latency_samples()], 0.5f);
    for (float v : r.right) ASSERT_EQ(v, 0.0f);
    for (size_t n = 0; n < r.left.size(); ++n) {
        if (n != e.latency_samples()) { ASSERT_EQ(r.left[n], 0.0f); }
    }
}

// Each row is checked twice, through validate_settings and through an engine's apply_settings,
// which must give the same answer. The bounds themselves are valid, and a non-finite field is
// reported ahead of a range error.
TEST(LevellerSettings, ValidationOrderAndBounds) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which lets the table hold
        // one small edit per row.
        void (*edit)(Settings&);
        std::optional<EngineError> error;
    };
    const EngineError out_of_range = EngineError::SettingOutOfRange, non_finite = EngineError::NonFiniteSetting;
    const Case cases[] = {
        {"defaults", [](Settings&) {}, std::nullopt},
        {"all lower bounds",
         [](Settings& s) {
             s.target = -40;
             s.amount = 0;
             s.range = 0;
             s.measure_from = 20;
             s.gate = -60;
             s.output = -12;
         },
         std::nullopt},
        {"all upper bounds",
         [](Settings& s) {
             s.target = 0;
             s.amount = 100;
             s.range = 24;
             s.measure_from = 300;
             s.gate = -20;
             s.output = 12;
         },
         std::nullopt},
        {"target below", [](Settings& s) { s.target = -40.01f; }, out_of_range},
        {"target above", [](Settings& s) { s.target = 0.01f; }, out_of_range},
        {"amount above", [](Settings& s) { s.amount = 100.5f; }, out_of_range},
        {"range negative", [](Settings& s) { s.range = -0.1f; }, out_of_range},
        {"measure_from below", [](Settings& s) { s.measure_from = 19.99f; }, out_of_range},
        {"measure_from above", [](Settings& s) { s.measure_from = 300.5f; }, out_of_range},
        {"gate above", [](Settings& s) { s.gate = -19.9f; }, out_of_range},
        {"output just above 12", [](Settings& s) { s.output = std::nextafter(12.0f, 13.0f); }, out_of_range},
        {"output just below -12", [](Settings& s) { s.output = std::nextafter(-12.0f, -13.0f); }, out_of_range},
        {"gate NaN beats target out of range",
         [](Settings& s) {
             // Target is out of range too, yet the expected error is the non-finite one, so a
             // range error must not be returned before every field has been checked for being
             // finite.
             s.target = -50;
             s.gate = std::numeric_limits<float>::quiet_NaN();
         },
         non_finite},
        {"output infinite", [](Settings& s) { s.output = std::numeric_limits<float>::infinity(); }, non_finite},
        {"target -infinite", [](Settings& s) { s.target = -std::numeric_limits<float>::infinity(); }, non_finite},
        {"amount NaN", [](Settings& s) { s.amount = std::numeric_limits<float>::quiet_NaN(); }, non_finite},
    };
    Leveller e = make_engine(48000.0f, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh defaults for each row keep an earlier edit from hiding or causing an error in this
        // one.
        Settings s;
        c.edit(s);
        EXPECT_EQ(validate_settings(s), c.error);
        EXPECT_EQ(e.apply_settings(s), c.error);
    }
}

// A rejected apply leaves every field of the previous settings in force: the output trim and the
// grid keep acting as before.
TEST(LevellerSettings, RejectedApplyChangesNothing) {
    Settings good = midi_notes(); // no notes are played, so no part begins and the gain stays at unity
    good.output = -6.0f;
    Leveller e = make_engine(48000.0f, 1, good);

    Settings bad = good;
    // These fields are valid and differ from `good`, so an apply that stored fields while still
    // checking would leave traces of them. Only amount, at 101 against a limit of 100, causes the
    // rejection.
    bad.output = 6.0f;
    bad.bypass = true;
    bad.segment = Segment::Grid;
    bad.grid = Grid::Sixteenth;
    bad.target = -3.0f;
    bad.amount = 101.0f; // the one out of range
    EXPECT_EQ(e.apply_settings(bad), EngineError::SettingOutOfRange);
    EXPECT_EQ(e.settings(), good);

    const std::vector<float> ones(40000, 1.0f);
    const RunResult r = run(e, ones);
    const float trim = std::pow(10.0f, -6.0f / 20.0f);
    // Starts at the latency because earlier outputs are the delay line's initial silence. The
    // comparison is exact, so even the start of a glide from 0.501 towards +6 dB would fail.
    for (size_t n = e.latency_samples(); n < r.left.size(); ++n) ASSERT_EQ(r.left[n], trim) << n;
    // Confirms the premise of the exact comparison: no part began, so the trim is the only gain
    // applied.
    EXPECT_EQ(r.last.part_count, 0u);
}

// The driver's first apply after create jumps the trim to its target: the very first frame is at
// 10^(output/20). A later change glides.
TEST(LevellerSettings, FirstApplyJumpsLaterAppliesGlide) {
    // Created directly, because make_engine already applies settings and resets, and the apply
    // below would no longer be the engine's first.
    LevellerOrError made = Leveller::create(48000.0f, 1);
    Leveller e = std::move(std::get<Leveller>(made));
    Settings s;
    s.output = -6.0f;
    ASSERT_EQ(e.apply_settings(s), std::nullopt);
    const float trim = std::pow(10.0f, -6.0f / 20.0f);

    // A dry path filled with ones: the output is ones x trim from the start.
    std::vector<float> ones(e.latency_samples() + 10, 1.0f);
    RunResult r = run(e, ones);
    EXPECT_EQ(r.left[e.latency_samples()], trim);
    EXPECT_EQ(r.left.back(), trim);

    s.output = 0.0f;
    ASSERT_EQ(e.apply_settings(s), std::nullopt);
    // The engine is not reset between the runs, so its delay line is still full of ones and the
    // output shows the trim itself from frame 0.
    r = run(e, std::vector<float>(480, 1.0f));
    EXPECT_GT(r.left[0], trim);
    // A jump would put this frame at 1.0, whereas one glide step moves it by about 0.5 / 480, or
    // 0.001. After 480 frames, 10 ms at 48 kHz, the trim should be near 0.501 + 0.499 x 0.632 =
    // 0.816.
    EXPECT_LT(r.left[0], trim + 0.01f);
    // One 10 ms time constant: 1 - e^-1 of the way.
    EXPECT_NEAR(r.left[479], trim + (1.0f - trim) * (1.0f - std::exp(-1.0f)), 1e-4f);
}

} // namespace
} // namespace stavel::test
