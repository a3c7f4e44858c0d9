// Part loudness: BS.1770 calibration, the relative block gate, parts closed early, and the
// measurement high-pass. Parts are started by MIDI notes so that their first frames are known.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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
    const Case cases[] = {
        {48000.0f, 1, -3.01, 0.01}, {48000.0f, 2, 0.00, 0.01}, {44100.0f, 1, -3.01, 0.01}, {96000.0f, 2, 0.00, 0.03}};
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
        std::vector<Piece> part;       // from the note on
        uint64_t next_note_after;      // 0: no second note, the part runs its full 100 ms
        uint64_t kept_begin, kept_end; // samples of the part in the blocks that count
    };
    const Case cases[] = {
        // The first 10 ms 30 dB down: that block is gated out (taking it in reads 0.46 dB low).
        {"slow attack", {{480, a * 0.031623f}, {10000, a}}, 0, 480, 4800},
        // Closed after 25 ms: blocks of 480, 480 and 240 samples, the last 6 dB up. All pass
        // and samples weigh by count (weighing the three means equally would read 1 dB high).
        {"short last block weighs by count", {{960, a}, {240, 2.0f * a}, {4800, a}}, 1200, 0, 1200},
        // The short last block 23 dB up: its mean alone sets the gate, the full blocks drop out.
        {"short last block gates the others", {{960, a}, {240, std::sqrt(200.0f) * a}, {4800, a}}, 1200, 960, 1200},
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
        const double expected = reference_lufs_48k(input, {}, 1000 + c.kept_begin, 1000 + c.kept_end);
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
    const RunResult second = run(e, std::vector<float>(input.begin() + 20000, input.end()), {}, note_ons({0}));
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

// A DC offset is no loudness: once the engine has heard it for a moment, parts over a constant
// measure nothing, stay under the gate and leave the output the delayed input, untouched. Parts
// at MIDI notes from 0.5 s on, different offsets on the two channels, with and without the
// measurement high-pass.
TEST(PartLoudness, DcOffsetAloneStaysBelowGate) {
    struct Case {
        float left, right;
        float measure_from;
    };
    const Case cases[] = {{0.02f, 0.02f, 20.0f}, {0.5f, -0.25f, 20.0f}, {-0.3f, 0.1f, 80.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " / " << c.right << ", from " << c.measure_from);
        Settings s = midi_notes();
        s.measure_from = c.measure_from;
        Leveller e = make_engine(48000.0f, 2, s);
        const std::vector<float> left(96000, c.left), right(96000, c.right);
        const RunResult r = run(e, left, right, note_ons({24000, 36000, 48000, 60000, 72000}));
        EXPECT_EQ(r.last.part_count, 0u);
        EXPECT_EQ(r.last.quiet_since.parts, 5u);
        EXPECT_LT(r.last.quiet_since.loudest_lufs, -80.0f); // far under the lowest gate
        const uint32_t latency = e.latency_samples();
        for (size_t n = latency; n < left.size(); ++n) {
            ASSERT_EQ(r.left[n], c.left) << n;
            ASSERT_EQ(r.right[n], c.right) << n;
        }
    }
}

// A bass line on a DC offset measures as the bass line alone: parts at MIDI notes that start
// out of silence (the gaps between notes are then silence on an offset), and grid parts that
// start in the middle of notes. The line begins after a second of the offset alone.
TEST(PartLoudness, DcOffsetAddsNoLoudnessToNotes) {
    const float sr = 48000.0f;
    const double notes_hz[] = {41.2, 55.0, 49.0, 73.4};
    const size_t lead = 48000;
    const size_t note_len = 12000; // 250 ms: 150 ms of note, 100 ms of silence
    std::vector<float> bass(lead + note_len * std::size(notes_hz) * 2, 0.0f);
    std::vector<uint64_t> onsets;
    for (size_t i = 0; i < (bass.size() - lead) / note_len; ++i) {
        onsets.push_back(lead + i * note_len);
        const double f = notes_hz[i % std::size(notes_hz)];
        const double level = 0.1 + 0.1 * static_cast<double>(i % 3);
        for (size_t n = 0; n < 7200; ++n) {
            const double ph = 2.0 * std::numbers::pi * f * static_cast<double>(n) / static_cast<double>(sr);
            bass[lead + i * note_len + n] =
                static_cast<float>(level * (std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.3 * std::sin(3 * ph)));
        }
    }
    struct Case {
        const char* name;
        Segment segment;
        float measure_from;
        float dc;
    };
    const Case cases[] = {
        {"notes from silence", Segment::Notes, 20.0f, 0.02f},
        {"notes from silence, large offset", Segment::Notes, 20.0f, -0.5f},
        {"grid parts inside notes", Segment::Grid, 20.0f, 0.3f},
        {"grid parts, measured from 80 Hz", Segment::Grid, 80.0f, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = midi_notes();
        s.segment = c.segment;
        s.grid = Grid::Sixteenth; // 125 ms: lines fall inside notes and gaps
        s.measure_from = c.measure_from;
        std::vector<float> offset = bass;
        for (float& x : offset) x += c.dc;
        Leveller plain = make_engine(sr, 1, s);
        Leveller shifted = make_engine(sr, 1, s);
        const Snapshot a = run(plain, bass, {}, note_ons(onsets)).last;
        const Snapshot b = run(shifted, offset, {}, note_ons(onsets)).last;
        ASSERT_GE(a.part_count, 8u);
        // Grid parts during the first half second hear the offset arrive and may come over the
        // gate; the others match, newest first.
        const uint64_t settled = c.segment == Segment::Grid ? 4 : 0;
        ASSERT_GE(b.part_count, a.part_count);
        ASSERT_LE(b.part_count, a.part_count + settled);
        // Parts in silence read the power floor alone and a trace of the offset arriving with
        // it: both far under any gate, so the same runs of them lie between the same parts.
        EXPECT_EQ(b.quiet_since.parts, a.quiet_since.parts);
        for (uint64_t back = 1; back + settled <= a.part_count; ++back) {
            const PartRecord& pa = a.history[a.part_count - back];
            const PartRecord& pb = b.history[b.part_count - back];
            EXPECT_NEAR(pb.loudness_in, pa.loudness_in, 0.1) << back;
            EXPECT_EQ(pb.quiet_before.parts, pa.quiet_before.parts) << back;
            if (pa.quiet_before.parts > 0) { EXPECT_LT(pb.quiet_before.loudest_lufs, -80.0f) << back; }
        }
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
