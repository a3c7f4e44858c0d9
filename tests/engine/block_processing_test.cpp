// process_block runs the frames of a block stage by stage; it must give, bit for bit, what the
// same frames give one process_frame call at a time, whatever the block sizes, settings changes,
// transport, MIDI notes and bad samples between and inside the blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "engine_fixture.h"

namespace stavel::test {
namespace {

// A bass riff with a DC offset, a gap of silence, a slow attack and a few bad samples.
std::vector<float> riff(double rate, double seconds, double detune, uint32_t seed) {
    // At 48 kHz a note lasts about 11040 frames, so 3 s hold just over 13 notes. The phase
    // restarts with each note, and the one before is cut off at exp(-0.92), about 0.4 of its
    // decay.
    const double notes_hz[] = {41.2, 55.0, 49.0, 61.7, 41.2, 73.4};
    const auto frames = static_cast<size_t>(seconds * rate);
    const auto note_frames = static_cast<size_t>(0.23 * rate);
    std::vector<float> out(frames);
    for (size_t n = 0; n < frames; ++n) {
        const size_t k = n / note_frames;
        const double t = static_cast<double>(n % note_frames) / rate;
        const double ph = 2.0 * std::numbers::pi * notes_hz[k % 6] * detune * t;
        // Notes 3, 7 and 11 fade in over 30 ms; the others start at full level.
        const double attack = k % 4 == 3 ? std::min(1.0, t / 0.03) : 1.0;
        // Notes 4 and 9 are the gaps, where only the 0.01 offset remains. The level cycles through
        // 0.2, 0.3 and 0.4, so note 7 gets 0.3.
        const double env = (k % 5 == 4 ? 0.0 : 1.0) * attack * std::exp(-4.0 * t) * (0.2 + 0.1 * double(k % 3));
        out[n] = static_cast<float>(0.01 + env * (std::sin(ph) + 0.4 * std::sin(2 * ph) + 0.2 * std::sin(3 * ph)));
    }
    // A fixed seed puts the bad samples in the same places on every run, and a different seed per
    // channel draws separate places for left and right.
    std::mt19937 rng(seed);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e30f,
                         1e-41f};
    for (const float b : bad) out[rng() % frames] = b;
    return out;
}

// One engine setup and how it is driven. The loop overrides output, bypass and gate in `settings`
// from block to block.
struct Scenario {
    const char* name;
    float rate;
    uint32_t channels;
    Settings settings;
    bool right_buffer; // a stereo engine given no right buffer hears silence there
    bool midi;         // MIDI notes at some block starts
    bool host_playing; // a song position at every block start
};

Settings with(Settings s, float measure_from, Segment segment, Source source, Grid grid = Grid::Eighth) {
    s.measure_from = measure_from;
    s.segment = segment;
    s.source = source;
    s.grid = grid;
    return s;
}

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN that kept its bits, which the untouched
// right input contains.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(BlockProcessing, BlocksGiveWhatFramesGiveBitForBit) {
    const Settings base;
    const Scenario scenarios[] = {
        {"stereo, notes from audio, high-pass", 48000.0f, 2, with(base, 80.0f, Segment::Notes, Source::Audio), true,
         false, false},
        {"stereo, grid, host playing", 48000.0f, 2, with(base, 20.0f, Segment::Grid, Source::Audio), true, false, true},
        {"mono, notes from audio, 44.1 kHz", 44100.0f, 1, with(base, 20.0f, Segment::Notes, Source::Audio), true, false,
         false},
        {"stereo without a right buffer, MIDI notes, 8 kHz", 8000.0f, 2,
         with(base, 120.0f, Segment::Notes, Source::Midi), false, true, false},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        // Both engines start out identical and get the same calls in the same order, so a
        // difference can only come from how the frames are processed.
        Leveller by_frame = make_engine(sc.rate, sc.channels, sc.settings);
        Leveller by_block = make_engine(sc.rate, sc.channels, sc.settings);
        const std::vector<float> left = riff(sc.rate, 3.0, 1.0, 1);
        const std::vector<float> right = riff(sc.rate, 3.0, 1.01, 2);
        // Despite their names these collect the output of the frame-by-frame engine, which is what
        // the blocks are compared with.
        std::vector<float> block_left = left, block_right = right;

        std::mt19937 rng(7);
        size_t at = 0;
        for (uint32_t block = 0; at < left.size(); ++block) {
            // Sizes from 1 to 300 frames, across the engine's inner runs.
            const auto n = static_cast<uint32_t>(std::min<size_t>(1 + rng() % 300, left.size() - at));
            Settings s = sc.settings;
            // The periods 7, 11, 13 and 9 share no common factor except within themselves, so the
            // changes keep meeting in new combinations: trim at blocks 3 and 10, bypass at 5 and
            // 16, gate at 0 and 13.
            s.output = block % 7 == 3 ? 6.0f : 0.0f; // trim glides
            s.bypass = block % 11 == 5;              // bypass crossfades
            s.gate = block % 13 == 0 ? -30.0f : sc.settings.gate;
            for (Leveller* e : {&by_frame, &by_block}) {
                ASSERT_EQ(e->apply_settings(s), std::nullopt);
                // The last argument moves 0.37 per block whatever the block's length, so it does
                // not advance in step with the audio.
                e->set_transport(true, 100.0 + block % 3, sc.host_playing, 0.37 * block);
                // Each note is held for two blocks: block 4 starts note 34, and block 6 computes
                // 30 + (6 - 2) % 12 = 34 to end it.
                if (sc.midi && block % 4 == 0) e->note_on(static_cast<uint8_t>(30 + block % 12));
                if (sc.midi && block % 4 == 2) e->note_off(static_cast<uint8_t>(30 + (block - 2) % 12));
                if (block % 9 == 4) e->arm_learn();
            }
            for (uint32_t i = 0; i < n; ++i) {
                // The 0 stands in for the null right buffer that process_block gets below, so both
                // engines hear the same silence.
                const StereoFrame out = by_frame.process_frame(left[at + i], sc.right_buffer ? right[at + i] : 0.0f);
                block_left[at + i] = out[0];
                if (sc.right_buffer) block_right[at + i] = out[1];
            }
            // process_block overwrites its buffers, so it works on copies and the input stays
            // intact for the comparison below.
            std::vector<float> l(left.begin() + at, left.begin() + at + n),
                r(right.begin() + at, right.begin() + at + n);
            by_block.process_block(l.data(), sc.right_buffer ? r.data() : nullptr, n);
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_TRUE(same_bits(l[i], block_left[at + i])) << "left, frame " << at + i;
                if (sc.channels == 2 && sc.right_buffer) {
                    ASSERT_TRUE(same_bits(r[i], block_right[at + i])) << "right, frame " << at + i;
                } else {
                    // A mono engine is handed the right buffer too and must leave it as it was.
                    ASSERT_TRUE(same_bits(r[i], right[at + i])) << "right untouched, frame " << at + i;
                }
            }
            // Checked after each block, so a part closing in the wrong block shows up near where
            // it happened.
            ASSERT_EQ(by_block.closed_part_count(), by_frame.closed_part_count()) << "frame " << at + n;
            at += n;
        }
        // Without enough closed parts the history comparison below would prove little.
        EXPECT_GT(by_frame.closed_part_count(), 5u);
        const Snapshot a = by_frame.snapshot(), b = by_block.snapshot();
        ASSERT_EQ(a.part_count, b.part_count);
        for (uint64_t p = 0; p < a.part_count; ++p) {
            EXPECT_TRUE(same_bits(a.history[p].loudness_in, b.history[p].loudness_in)) << p;
            EXPECT_TRUE(same_bits(a.history[p].gain_db, b.history[p].gain_db)) << p;
        }
        EXPECT_EQ(a.learn_count, b.learn_count);
        // The gain at the end depends on state carried through the whole run, so drift that the
        // part records miss can still show here.
        EXPECT_TRUE(same_bits(a.gain_now_db, b.gain_now_db));
    }
}

} // namespace
} // namespace stavel::test
