// Gain per part: the decision, the frame-exact alignment of the ramp, the gate, bypass, and an
// end-to-end run where every output part lands on the target.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/part_gain.h"
#include "engine_fixture.h"
#include "reference_meter.h"

namespace stavel::test {
namespace {

TEST(GainDecision, Table) {
    struct Case {
        const char* name;
        float target, amount, range, gate;
        float loudness, last_gain_db;
        float gain_db;
        bool below_gate;
    };
    const Case cases[] = {
        {"boost toward target", -14, 100, 12, -48, -20, 0, 6, false},
        {"boost limited by range", -14, 100, 12, -48, -30, 0, 12, false},
        {"cut limited by range", -14, 100, 12, -48, -2, 0, -12, false},
        {"half amount", -14, 50, 12, -48, -20, 0, 3, false},
        {"range 0", -14, 100, 0, -48, -30, 5, 0, false},
        {"amount 0", -14, 0, 12, -48, -30, 5, 0, false},
        {"exactly at the gate is over it", -14, 100, 24, -30, -30, 5, 16, false},
        {"below the gate keeps the last gain", -14, 100, 12, -30, -30.001f, 4.5f, 4.5f, true},
        {"silence keeps the last gain", -14, 100, 12, -60, -200.691f, -3, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.target = c.target;
        s.amount = c.amount;
        s.range = c.range;
        s.gate = c.gate;
        const GainDecision d = decide_gain(c.loudness, s, c.last_gain_db);
        EXPECT_FLOAT_EQ(d.gain_db, c.gain_db);
        EXPECT_EQ(d.below_gate, c.below_gate);
    }
}

// At 48 kHz a part starting on frame 10000 ramps from frame 14800, reaches its gain on frame
// 15039, and its first sample leaves on frame 15040 already at that gain. The input is a small
// DC level (to see the ramp) and, from the note on, a louder cosine whose first sample is marked.
TEST(GainAlignment, PartSoundsAtItsGainFromItsFirstSample) {
    Leveller e = make_engine(48000.0f, 1, midi_notes());
    const uint64_t span = e.lengths().span;
    ASSERT_EQ(span, 3224u);
    const uint64_t onset = 10000 - span; // note on here: the part starts on frame 10000
    const float dc = 0.001f;
    const float a = sine_amplitude_for_lufs(-20.0);
    std::vector<float> input(20000, dc);
    for (uint64_t n = onset; n < input.size(); ++n) {
        input[n] = dc + a * static_cast<float>(
                                std::cos(2.0 * std::numbers::pi * 997.0 * static_cast<double>(n - onset) / 48000.0));
    }
    const RunResult r = run(e, input, {}, note_ons({onset}));
    ASSERT_EQ(r.close_frames, std::vector<uint64_t>{10000 + 4800 - 1});
    const float gain_db = r.last.history[0].gain_db;
    EXPECT_NEAR(gain_db, 6.0f, 0.05f);
    const float g = std::pow(10.0f, gain_db / 20.0f);

    const uint32_t latency = e.latency_samples();
    ASSERT_EQ(latency, 8264u);
    for (size_t n = latency; n < 14800; ++n) ASSERT_EQ(r.left[n], dc) << n; // unity before the ramp
    for (size_t n = 14800; n < 15039; ++n) {
        // Smoothstep from 1 to g over 240 frames; strictly between the ends until the last.
        const double w = static_cast<double>(n - 14800 + 1) / 240.0;
        const double expected = 1.0 + (static_cast<double>(g) - 1.0) * w * w * (3.0 - 2.0 * w);
        ASSERT_NEAR(r.left[n] / dc, expected, 1e-3) << n;
        ASSERT_LT(r.left[n], dc * g) << n;
    }
    EXPECT_EQ(r.left[15039], dc * g);       // the last ramp frame, still before the part
    EXPECT_EQ(r.left[15040], (dc + a) * g); // the part's first sample, at its gain
    EXPECT_EQ(r.left[15041], input[onset + 1] * g);
    EXPECT_NEAR(r.last.gain_now_db, gain_db, 1e-5f);
}

// A part under the gate keeps the gain in force; the history counts it after the part before it
// rather than giving it a place.
TEST(GainGate, PartBelowGateKeepsGain) {
    Leveller e = make_engine(48000.0f, 1, midi_notes());
    const float loud = sine_amplitude_for_lufs(-20.0);
    const float quiet = sine_amplitude_for_lufs(-70.0);
    const std::vector<float> input = stepped_sine({{1000, 0.0f}, {10000, loud}, {30000, quiet}});
    const RunResult r = run(e, input, {}, note_ons({1000, 11000}));
    ASSERT_EQ(r.last.part_count, 1u);
    const PartRecord first = r.last.history[0];
    EXPECT_NEAR(first.gain_db, 6.0f, 0.05f);
    EXPECT_EQ(r.last.quiet_since.parts, 1u);
    EXPECT_NEAR(r.last.quiet_since.loudest_lufs, -70.0f, 0.1f);
    EXPECT_NEAR(r.last.gain_now_db, first.gain_db, 1e-5f);
    // The quiet part leaves at the same gain as the loud one.
    const float g = std::pow(10.0f, first.gain_db / 20.0f);
    for (size_t n = 11000 + e.latency_samples(); n < input.size(); ++n) {
        ASSERT_EQ(r.left[n], input[n - e.latency_samples()] * g) << n;
    }
}

// A part exactly at the gate is over it: it gets its own gain and can be learned. The same
// signal into an engine whose gate is one step higher leaves the part below the gate.
TEST(GainGate, PartExactlyAtGateIsOverIt) {
    const std::vector<float> input = stepped_sine({{1000, 0.0f}, {12000, sine_amplitude_for_lufs(-30.0)}});
    const auto ons = note_ons({1000});

    Leveller probe = make_engine(48000.0f, 1, midi_notes());
    const float level = run(probe, input, {}, ons).last.history[0].loudness_in;
    ASSERT_NEAR(level, -30.0f, 0.05f);

    struct Case {
        float gate;
        bool below;
    };
    for (const Case c : {Case{level, false}, Case{std::nextafter(level, 0.0f), true}}) {
        SCOPED_TRACE(c.gate);
        Settings s = midi_notes();
        s.gate = c.gate;
        Leveller e = make_engine(48000.0f, 1, s);
        e.arm_learn();
        const Snapshot snap = run(e, input, {}, ons).last;
        ASSERT_EQ(snap.part_count, c.below ? 0u : 1u);
        ASSERT_EQ(snap.quiet_since.parts, c.below ? 1u : 0u);
        EXPECT_EQ(c.below ? snap.quiet_since.loudest_lufs : snap.history[0].loudness_in, level);
        EXPECT_EQ(snap.learn_count, c.below ? 0u : 1u);
        EXPECT_EQ(snap.learn_armed, c.below);
        EXPECT_NEAR(snap.gain_now_db, c.below ? 0.0f : 12.0f, 0.05f);
    }
}

// Bypass glides with a 10 ms time constant and, once within 1e-6 of dry, outputs the delayed
// input exactly, part gain and trim included.
TEST(Bypass, GlidesThenOutputsDelayedDry) {
    Settings s = midi_notes();
    s.output = 4.0f;
    Leveller e = make_engine(48000.0f, 2, s);
    const float a = sine_amplitude_for_lufs(-20.0);
    const std::vector<float> left = stepped_sine({{40000, a}});
    const std::vector<float> right = stepped_sine({{40000, -0.5f * a}});
    const uint32_t latency = e.latency_samples();
    RunResult before = run(e, std::vector<float>(left.begin(), left.begin() + 20000),
                           std::vector<float>(right.begin(), right.begin() + 20000), note_ons({100}));
    ASSERT_EQ(before.last.part_count, 1u);
    const float wet_gain = std::pow(10.0f, before.last.history[0].gain_db / 20.0f) * std::pow(10.0f, 4.0f / 20.0f);

    s.bypass = true;
    ASSERT_EQ(e.apply_settings(s), std::nullopt);
    const RunResult after = run(e, std::vector<float>(left.begin() + 20000, left.end()),
                                std::vector<float>(right.begin() + 20000, right.end()));
    auto dry = [&](size_t n) { return left[20000 + n - latency]; };
    // After one time constant (480 frames) the mix stands at 1 - e^-1.
    const size_t n = 479;
    const float wet = dry(n) * wet_gain;
    const float mix = (after.left[n] - wet) / (dry(n) - wet);
    EXPECT_NEAR(mix, 1.0f - std::exp(-1.0f), 2e-3f);
    // Within 1e-6 of dry (or as close as single precision gets, about 110 ms), then exactly dry
    // on both channels.
    for (size_t m = 14 * 480; m < after.left.size(); ++m) {
        ASSERT_EQ(after.left[m], dry(m)) << m;
        ASSERT_EQ(after.right[m], right[20000 + m - latency]) << m;
    }
}

// The output trim glides toward each new value and then stands exactly on it: a single-precision
// glide would otherwise stall short (+12 dB about 1.4e-5 low) and keep working every frame.
TEST(OutputTrim, GlideEndsExactlyOnItsTarget) {
    Settings s = midi_notes();
    Leveller e = make_engine(48000.0f, 1, s);
    const std::vector<float> input(48000, 0.25f); // 100 time constants
    for (const float trim_db : {12.0f, -12.0f, 0.0f, 4.5f}) {
        SCOPED_TRACE(trim_db);
        s.output = trim_db;
        ASSERT_EQ(e.apply_settings(s), std::nullopt);
        const RunResult r = run(e, input);
        EXPECT_EQ(r.left.back(), 0.25f * std::pow(10.0f, trim_db / 20.0f));
    }
}

// Bass bursts at several loudness levels, parts found by the pitch tracker in the audio: every
// part leaves the engine within 0.1 dB of the target, measured over its first 100 ms by the
// independent reference meter.
TEST(Levelling, AudioNotesLandOnTarget) {
    const float sr = 48000.0f;
    Settings s = audio_notes();
    s.target = -14.0f;
    Leveller e = make_engine(sr, 2, s);

    struct Burst {
        double f0_hz;
        double lufs;
    };
    const Burst bursts[] = {{55.0, -24.0}, {82.4, -8.0}, {41.2, -18.0}, {65.4, -5.0}, {49.0, -20.0}, {73.4, -11.0}};
    const size_t burst_len = 14400; // 300 ms
    const size_t gap = 14400;
    const size_t lead = 9600;
    std::vector<float> left(lead + std::size(bursts) * (burst_len + gap) + e.latency_samples(), 0.0f);
    std::vector<float> right(left.size(), 0.0f);
    std::vector<size_t> onsets;
    for (size_t i = 0; i < std::size(bursts); ++i) {
        const size_t onset = lead + i * (burst_len + gap);
        onsets.push_back(onset);
        // A harmonic bass tone, slightly different per channel, scaled to the wanted loudness.
        std::vector<float> l(burst_len), r(burst_len);
        for (size_t n = 0; n < burst_len; ++n) {
            const double ph =
                2.0 * std::numbers::pi * bursts[i].f0_hz * static_cast<double>(n) / static_cast<double>(sr);
            l[n] = static_cast<float>(std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.3 * std::sin(3 * ph) +
                                      0.2 * std::sin(4 * ph));
            r[n] = static_cast<float>(std::sin(ph) + 0.4 * std::sin(2 * ph + 0.3) + 0.3 * std::sin(3 * ph) +
                                      0.25 * std::sin(5 * ph));
        }
        const double level = reference_lufs_48k(l, r, 0, 4800);
        const float scale = static_cast<float>(std::pow(10.0, (bursts[i].lufs - level) / 20.0));
        for (size_t n = 0; n < burst_len; ++n) {
            left[onset + n] = l[n] * scale;
            right[onset + n] = r[n] * scale;
        }
    }
    const RunResult r = run(e, left, right);
    ASSERT_EQ(r.last.part_count, std::size(bursts));
    for (size_t i = 0; i < std::size(bursts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.last.history[i].loudness_in, bursts[i].lufs, 0.3);
        const size_t out_begin = onsets[i] + e.latency_samples();
        EXPECT_NEAR(reference_lufs_48k(r.left, r.right, out_begin, out_begin + 4800), -14.0, 0.1);
    }
}

} // namespace
} // namespace stavel::test
