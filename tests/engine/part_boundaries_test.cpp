// Where parts begin: the grid clock under host transport and free running, and the minimum
// spacing of part starts. A part's start is seen from outside by the frame on which it closes:
// its M-th measured frame (M = 4800 at 48 kHz), or the frame of the next start that cuts it short.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine_fixture.h"

namespace stavel::test {
namespace {

constexpr float rate = 48000.0f;
constexpr double rate_d = 48000.0;
constexpr uint64_t measure = 4800;
constexpr uint64_t block = 512;

// Drives a steady tone in blocks of 512 frames; `before_block(first_frame)` may call
// set_transport or apply_settings, as the host driver would at a block start.
std::vector<uint64_t> run_blocks(Leveller& e, uint64_t frames, const std::function<void(uint64_t)>& before_block) {
    const std::vector<float> tone = stepped_sine({{frames, 0.1f}}, 997.0, e.sample_rate());
    std::vector<uint64_t> closes;
    uint64_t parts = e.closed_part_count();
    for (uint64_t n = 0; n < frames; ++n) {
        if (n % block == 0) before_block(n);
        e.process_frame(tone[n], tone[n]);
        const uint64_t now = e.closed_part_count();
        if (now != parts) closes.push_back(n);
        parts = now;
    }
    return closes;
}

// Host song position in beats at frame n, playing at `bpm` from `start_beats`.
double host_beats(uint64_t n, double bpm, double start_beats) {
    return start_beats + static_cast<double>(n) / rate_d * bpm / 60.0;
}

void expect_within_one(uint64_t got, uint64_t expected) {
    EXPECT_TRUE(got == expected || got == expected + 1 || got + 1 == expected) << got << " vs " << expected;
}

// A delay-compensating host gives, with each block, the song position at which its output is heard:
// the position of its input less the latency. Playing from beat 0 (the first input frame is the
// song's beat 0), the clock starts one span early at the measurement tap (line -1), so the first
// frame starts a part (the last line was 0), and the part of beat 0 begins span frames later, when
// the tap carries the song's beat 0, cutting the first one short. Then one part per beat, each
// beginning on the frame whose tap carries its beat.
TEST(GridClock, HostPlayingFromBeatZeroStartsPartsOnTheBeats) {
    struct Case {
        double rate;
        double bpm;
    };
    const Case cases[] = {{44100.0, 60.0}, {48000.0, 120.0}, {48000.0, 97.0}, {96000.0, 200.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bpm << " BPM");
        Leveller e = make_engine(static_cast<float>(c.rate), 2);
        const uint64_t span = e.lengths().span, latency = e.latency_samples(), part = e.lengths().measure;
        const double frames_per_beat = 60.0 / c.bpm * c.rate;
        // Up to halfway into beat 3's part: the parts of frame 0 and beats 0, 1 and 2 close.
        const auto frames = span + static_cast<uint64_t>(3.0 * frames_per_beat) + part / 2;
        const auto closes = run_blocks(e, frames, [&](uint64_t n) {
            const double heard = (static_cast<double>(n) - static_cast<double>(latency)) / c.rate * c.bpm / 60.0;
            e.set_transport(true, c.bpm, true, heard);
        });
        ASSERT_EQ(closes.size(), 4u);
        expect_within_one(closes[0], span); // the part of frame 0, cut short at beat 0
        for (uint64_t beat = 0; beat < 3; ++beat) {
            const auto start = span + static_cast<uint64_t>(std::ceil(static_cast<double>(beat) * frames_per_beat));
            expect_within_one(closes[beat + 1], start + part - 1);
        }
        const Snapshot s = e.snapshot();
        EXPECT_TRUE(s.host_transport);
        EXPECT_EQ(s.tempo_bpm, c.bpm);
        // Each part says the beat it begins on (the part of frame 0 measured the lookahead's
        // silence and stays out of the history).
        ASSERT_EQ(s.part_count, 3u);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(s.history[k].place.on_grid);
            EXPECT_EQ(s.history[k].place.beat, int64_t(k));
            EXPECT_EQ(s.history[k].place.key, -1);
        }
    }
}

// A loop back, and a grid change, each start a part on the very frame they take effect.
TEST(GridClock, LoopBackAndGridChangeStartAPartAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Leveller&, uint64_t)> before_block;
        uint64_t expected_close;
    };
    const uint64_t loop_frame = 40 * block; // 20480
    const Case cases[] = {
        // Host plays from beat 6; at frame 20480 it jumps back to beat 0.5 (line 0 at the
        // measurement tap too): the new part starts there and runs its full length.
        {"loop back",
         [&](Leveller& e, uint64_t n) {
             const double beats = n < loop_frame ? host_beats(n, 120.0, 6.0) : host_beats(n - loop_frame, 120.0, 0.5);
             e.set_transport(true, 120.0, true, beats);
         },
         loop_frame + measure - 1},
        // Clock set once to beat 10.3 at the measurement tap (the output, which the position
        // names, lies latency - span frames behind it), then free running; quarters to eighths at
        // frame 1024 moves the line from 10 to 20 and cuts the running part short.
        {"grid change at beat 10.3",
         [](Leveller& e, uint64_t n) {
             if (n == 0) {
                 const double lead = static_cast<double>(e.latency_samples() - e.lengths().span) / rate_d * 2.0;
                 e.set_transport(true, 120.0, true, 10.3 - lead);
             } else {
                 e.set_transport(true, 120.0, false, 0.0);
             }
             if (n == 1024) {
                 Settings s;
                 s.grid = Grid::Eighth;
                 ASSERT_EQ(e.apply_settings(s), std::nullopt);
             }
         },
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Leveller e = make_engine(rate, 1);
        // Parts close before the event too; the one that matters closes where expected.
        const auto closes = run_blocks(e, 28000, [&](uint64_t n) { c.before_block(e, n); });
        bool found = false;
        for (uint64_t f : closes) found = found || f == c.expected_close;
        EXPECT_TRUE(found) << "no part closed on frame " << c.expected_close;
    }
}

// Switching "Parts from" to the grid starts nothing by itself; the next line does.
TEST(GridClock, SwitchToGridWaitsForNextLine) {
    Leveller e = make_engine(rate, 1, midi_notes());
    const auto closes = run_blocks(e, 30000, [&](uint64_t n) {
        e.set_transport(false, 0.0, false, 0.0);
        if (n == 1024) {
            Settings s = midi_notes();
            s.segment = Segment::Grid;
            ASSERT_EQ(e.apply_settings(s), std::nullopt);
        }
    });
    ASSERT_EQ(closes.size(), 1u);
    expect_within_one(closes[0], 24000 + measure - 1); // the free clock crosses beat 1 at 0.5 s
}

// Host stopped (no position): parts keep coming at the last tempo, here 90 BPM (32000 frames).
TEST(GridClock, StoppedHostRunsFreeAtLastTempo) {
    Leveller e = make_engine(rate, 1);
    const auto closes = run_blocks(e, 100000, [&](uint64_t n) {
        if (n < 4096) e.set_transport(true, 90.0, true, host_beats(n, 90.0, 0.0) + 0.5);
        else e.set_transport(true, 90.0, false, 0.0);
    });
    // Playing from beat 0.5 at the output puts the clock (latency - span frames later at the
    // measurement tap) in line 0 (no part); then the host stops at 4096 and the free clock crosses
    // beats 1, 2, 3 at 90 BPM.
    const double lead = static_cast<double>(e.latency_samples() - e.lengths().span);
    const double start = 0.5 + lead / rate_d * 1.5;
    ASSERT_EQ(closes.size(), 3u);
    for (size_t i = 0; i < closes.size(); ++i) {
        const double frames_to_line = (static_cast<double>(i + 1) - start) / 1.5 * rate_d;
        expect_within_one(closes[i], static_cast<uint64_t>(std::ceil(frames_to_line)) + measure - 1);
    }
    const Snapshot s = e.snapshot();
    EXPECT_FALSE(s.host_transport);
    EXPECT_EQ(s.tempo_bpm, 90.0);
}

TEST(GridClock, TransportInputsThatAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool has_tempo;
        double tempo;
        bool has_position;
        double position;
        double tempo_after;
        bool host_after;
    };
    const Case cases[] = {
        {"zero tempo", true, 0.0, true, 3.0, 100.0, true},
        {"negative tempo", true, -120.0, true, 3.0, 100.0, true},
        {"NaN tempo", true, nan, true, 3.0, 100.0, true},
        {"infinite tempo", true, inf, true, 3.0, 100.0, true},
        {"no tempo given", false, 140.0, true, 3.0, 100.0, true},
        {"NaN position", true, 130.0, true, nan, 130.0, false},
        {"infinite position", true, 130.0, true, -inf, 130.0, false},
        {"no position", true, 130.0, false, 3.0, 130.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Leveller e = make_engine(rate, 1);
        e.set_transport(true, 100.0, true, 2.0);
        e.set_transport(c.has_tempo, c.tempo, c.has_position, c.position);
        const Snapshot s = e.snapshot();
        EXPECT_EQ(s.tempo_bpm, c.tempo_after);
        EXPECT_EQ(s.host_transport, c.host_after);
    }
}

// A position far beyond the 64-bit line range saturates the line index: one part where the
// line first changes, none after, and no undefined conversion.
TEST(GridClock, HugePositionSaturatesLineIndex) {
    Leveller e = make_engine(rate, 1);
    Settings s;
    s.grid = Grid::Sixteenth;
    ASSERT_EQ(e.apply_settings(s), std::nullopt);
    const auto closes = run_blocks(e, 20000, [&](uint64_t) { e.set_transport(true, 120.0, true, 1e300); });
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0], measure - 1);
}

// Two MIDI note-ons 5 ms apart make one part (the second start is refused); 20 ms apart they
// make two, the first closed on the second's start frame.
TEST(PartSpacing, MidiNotesCloserThan10msAreRefused) {
    struct Case {
        uint64_t gap_frames;
        std::vector<uint64_t> closes; // relative to the first part's start
    };
    const Case cases[] = {
        {240, {measure - 1}},
        {960, {960, 960 + measure - 1}},
        {480, {480, 480 + measure - 1}}, // exactly 10 ms is allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap_frames);
        Leveller e = make_engine(rate, 1, midi_notes());
        const uint64_t span = e.lengths().span;
        const std::vector<float> input = stepped_sine({{1000, 0.0f}, {15000, 0.1f}});
        const RunResult r = run(e, input, {}, note_ons({1000, 1000 + c.gap_frames}));
        std::vector<uint64_t> relative;
        for (uint64_t f : r.close_frames) relative.push_back(f - (1000 + span));
        EXPECT_EQ(relative, c.closes);
    }
}

// A part at a MIDI note says the note's key; a later note-on takes its own.
TEST(PartPlace, MidiPartsCarryTheirKeys) {
    Leveller e = make_engine(rate, 1, midi_notes());
    const std::vector<float> input = stepped_sine({{1000, 0.0f}, {40000, 0.1f}});
    std::vector<NoteEvent> notes = {{1000, 28, true}, {12000, 28, false}, {12000, 40, true}, {24000, 52, true}};
    const RunResult r = run(e, input, {}, notes);
    ASSERT_EQ(r.last.part_count, 3u);
    const int16_t keys[] = {28, 40, 52};
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(r.last.history[k].place.key, keys[k]) << "part " << k;
        EXPECT_FALSE(r.last.history[k].place.on_grid);
    }
}

} // namespace
} // namespace stavel::test
