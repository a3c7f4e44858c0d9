// Part loudness: BS.1770 calibration, the relative block gate, parts closed early, and the
// measurement high-pass. Parts are started by MIDI notes so that their first frames are known.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/measure_filters.h"
#include "engine_fixture.h"
#include "reference_meter.h"

namespace stavel::test {
namespace {

// A steady 997 Hz sine at full scale: -3.01 LUFS in one channel, 0.00 LUFS in two. The
// K-weighting is designed per rate from the analog prototype: exact at 48 kHz, 0.003 dB high at
// 44.1 kHz and 0.017 dB low at 96 kHz (bilinear warping of the shelf). The first grid part
// (free-running clock, 120 BPM, quarters) begins after 0.5 s.
TEST(PartLoudness, FullScale997HzSineMonoAndStereo) {
    struct Case {
        float rate;
        uint32_t channels;
        double lufs;
        double tolerance;
    };
    const Case cases[] = {{48000.0f, 1, -3.01, 0.01}, {48000.0f, 2, 0.00, 0.01},
                          {44100.0f, 1, -3.01, 0.01}, {96000.0f, 2, 0.00, 0.03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        Leveller e = make_engine(c.rate, c.channels);
        const auto frames = static_cast<uint64_t>(0.65 * static_cast<double>(c.rate));
        const std::vector<float> sine = stepped_sine({{frames, 1.0f}}, 997.0, c.rate);
        const RunResult r = run(e, sine, sine);
        ASSERT_EQ(r.last.part_count, 1u);
        EXPECT_NEAR(r.last.history[0].loudness_in, c.lufs, c.tolerance);
    }
}

// One part, note at input frame 1000, made of pieces. The expected loudness is the mean
// K-weighted power (independent reference filter) over the samples of the blocks that should
// pass the relative gate.
TEST(PartLoudness, BlockGateAndShortLastBlock) {
    const float a = sine_amplitude_for_lufs(-26.0);
    struct Case {
        const char* name;
        std::vector<Piece> part;   // from the note on
        uint64_t next_note_after;  // 0: no second note, the part runs its full 100 ms
        uint64_t kept_begin, kept_end; // samples of the part in the blocks that count
    };
    const Case cases[] = {
        // The first 10 ms 30 dB down: that block is gated out (taking it in reads 0.46 dB low).
        {"slow attack", {{480, a * 0.031623f}, {10000, a}}, 0, 480, 4800},
        // Closed after 25 ms: blocks of 480, 480 and 240 samples, the last 6 dB up. All pass
        // and samples weigh by count (weighing the three means equally would read 1 dB high).
        {"short last block weighs by count", {{960, a}, {240, 2.0f * a}, {4800, a}}, 1200, 0, 1200},
        // The short last block 23 dB up: its mean alone sets the gate, the full blocks drop out.
        {"short last block gates the others", {{960, a}, {240, std::sqrt(200.0f) * a}, {4800, a}},
         1200, 960, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Leveller e = make_engine(48000.0f, 1, midi_notes());
        std::vector<Piece> pieces{{1000, 0.0f}};
        pieces.insert(pieces.end(), c.part.begin(), c.part.end());
        // 1000 Hz: whole periods in every block, so a 5 ms block measures its true power.
        const std::vector<float> input = stepped_sine(pieces, 1000.0);
        std::vector<uint64_t> ons{1000};
        if (c.next_note_after != 0) ons.push_back(1000 + c.next_note_after);
        const RunResult r = run(e, input, {}, note_ons(ons));
        ASSERT_GE(r.close_frames.size(), 1u);
        const uint64_t span = e.lengths().span;
        // A full part closes on its M-th measured frame, an early one on the next start.
        const uint64_t expected_close =
            c.next_note_after == 0 ? 1000 + span + 4800 - 1 : 1000 + c.next_note_after + span;
        EXPECT_EQ(r.close_frames[0], expected_close);
        const double expected =
            reference_lufs_48k(input, {}, 1000 + c.kept_begin, 1000 + c.kept_end);
        EXPECT_NEAR(r.last.history[0].loudness_in, expected, 0.01);
    }
}

// "Measure from" changes what the measurement hears, never what the gain does: a 50 Hz tone
// measures far lower through an 80 Hz high-pass, and its output is still the dry signal times
// one scalar gain.
TEST(PartLoudness, MeasureFromChangesLoudnessNotGainResponse) {
    Leveller e = make_engine(48000.0f, 1, midi_notes());
    const float a = 0.1f;
    const std::vector<float> input = stepped_sine({{40000, a}}, 50.0);
    const uint64_t span = e.lengths().span;
    const uint32_t latency = e.latency_samples();

    run(e, std::vector<float>(input.begin(), input.begin() + 20000), {}, note_ons({1000}));
    Settings s = midi_notes();
    s.measure_from = 80.0f;
    ASSERT_EQ(e.apply_settings(s), std::nullopt);
    const RunResult second =
        run(e, std::vector<float>(input.begin() + 20000, input.end()), {}, note_ons({0}));
    ASSERT_EQ(second.last.part_count, 2u);
    const float l20 = second.last.history[0].loudness_in;
    const float l80 = second.last.history[1].loudness_in;
    EXPECT_LT(l80, l20 - 10.0f);

    // The second part's note is on input frame 20000 (frame 0 of the second run); from the last
    // frame of its ramp on, the output is the dry input times the part's gain, sample for sample.
    const float g = std::pow(10.0f, second.last.history[1].gain_db / 20.0f);
    ASSERT_GT(std::fabs(second.last.history[1].gain_db), 1.0f);
    const size_t ramp_end = span + 4800 + 240 - 1;
    for (size_t n = ramp_end; n < second.left.size(); ++n) {
        const float dry = input[20000 + n - latency];
        ASSERT_EQ(second.left[n], dry * g * 1.0f) << n;
    }
}

// At exactly 20 Hz the measurement high-pass is a wire, whatever its states hold from an earlier
// cut-off.
TEST(PartLoudness, HighpassAt20HzPassesThroughWithDirtyStates) {
    MeasureHighpass hp;
    hp.design(150.0f, 48000.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) hp.process({noise(rng), noise(rng)});
    hp.design(20.0f, 48000.0f);
    for (int i = 0; i < 1000; ++i) {
        const StereoFrame x{noise(rng), noise(rng)};
        ASSERT_EQ(hp.process(x), x);
    }
}

} // namespace
} // namespace stavel::test
