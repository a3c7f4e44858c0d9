// The Standard MIDI File reader: timing through the tempo map, running status, note-off forms,
// multi-track merging, SMPTE time and malformed files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_file.h"
#include "smf_builder.h"
#include "render_error.h"

namespace {

using namespace stavel::test::smf;
using stavel::render::MidiFile;
using stavel::render::parse_midi;

TEST(MidiFile, FormatZeroWithRunningStatusTempoChangeAndBothNoteOffForms) {
    // 480 ticks per quarter; 120 BPM, then 60 BPM from tick 960 (1.0 s).
    const Bytes file = smf(0, 480,
                           {track({
                               event(0, {0x90, 40, 100}),                   // 0.0 s on
                               event(480, {40, 0}),                         // running status, velocity 0: off at 0.5 s
                               event(0, {45, 90}),                          // running status: on at 0.5 s
                               event(480, {0x80, 45, 64}),                  // note-off at 1.0 s
                               tempo_event(0, 1000000),                     // from here a quarter lasts 1 s
                               event(0, {0xf0, 0x02, 0x01, 0xf7}),          // a sysex cancels running status
                               event(480, {0x91, 47, 1}),                   // 2.0 s on, channel 2
                               event(240, {0xc0, 5}),                       // program change: one data byte, skipped
                               event(0, {0xff, 0x01, 0x03, 'a', 'b', 'c'}), // text meta, skipped
                               event(240, {0x81, 47, 0}),                   // 3.0 s off
                           })});
    const MidiFile midi = parse_midi(file);
    ASSERT_EQ(midi.notes.size(), 6u);
    struct Expect {
        double s;
        int key;
        bool on;
        int channel;
    };
    const Expect expected[] = {{0.0, 40, true, 0},  {0.5, 40, false, 0}, {0.5, 45, true, 0},
                               {1.0, 45, false, 0}, {2.0, 47, true, 1},  {3.0, 47, false, 1}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(midi.notes[i].seconds, expected[i].s, 1e-12);
        EXPECT_EQ(midi.notes[i].key, expected[i].key);
        EXPECT_EQ(midi.notes[i].on, expected[i].on);
        EXPECT_EQ(midi.notes[i].channel, expected[i].channel);
    }
    EXPECT_EQ(midi.notes[0].velocity, 100);
    ASSERT_TRUE(midi.first_tempo_bpm);
    EXPECT_DOUBLE_EQ(*midi.first_tempo_bpm, 60.0); // the only tempo event
}

TEST(MidiFile, FormatOneTakesTheTempoMapFromAnyTrackAndMergesNotesInTime) {
    // Tempo track: 100 BPM (0.6 s a quarter), then 150 BPM (0.4 s) from tick 96.
    const Bytes tempo_track = track({tempo_event(0, 600000), tempo_event(96, 400000)});
    const Bytes bass = track({event(48, {0x90, 30, 80}), event(96, {0x80, 30, 0})});  // ticks 48, 144
    const Bytes other = track({event(100, {0x90, 60, 80}), event(0, {0x80, 60, 0})}); // tick 100
    const MidiFile midi = parse_midi(smf(1, 96, {tempo_track, bass, other}));
    ASSERT_EQ(midi.notes.size(), 4u);
    EXPECT_NEAR(midi.notes[0].seconds, 0.3, 1e-12);                  // 48 ticks at 0.6 s per 96
    EXPECT_NEAR(midi.notes[1].seconds, 0.6 + 4.0 / 96 * 0.4, 1e-12); // tick 100
    EXPECT_EQ(midi.notes[1].key, 60);
    EXPECT_NEAR(midi.notes[3].seconds, 0.6 + 48.0 / 96 * 0.4, 1e-12); // tick 144
    EXPECT_EQ(midi.notes[3].key, 30);
    EXPECT_FALSE(midi.notes[3].on);
    EXPECT_DOUBLE_EQ(*midi.first_tempo_bpm, 100.0);
}

TEST(MidiFile, SmpteTimeIgnoresTempo) {
    // 25 frames per second, 40 ticks per frame: a tick is 1 ms.
    const uint16_t division = uint16_t((uint8_t(-25) << 8) | 40);
    const MidiFile midi = parse_midi(smf(0, division, {track({tempo_event(0, 250000), event(1500, {0x90, 40, 1})})}));
    ASSERT_EQ(midi.notes.size(), 1u);
    EXPECT_NEAR(midi.notes[0].seconds, 1.5, 1e-12);
    EXPECT_FALSE(midi.first_tempo_bpm);
}

TEST(MidiFile, MalformedFilesAreRefusedWithAReason) {
    Bytes truncated = smf(0, 480, {track({event(0, {0x90, 40, 100})})});
    truncated.resize(truncated.size() - 6);
    const Bytes no_status = smf(0, 480, {track({event(0, {40, 100})})});
    const Bytes long_vlq = smf(0, 480, {track({Bytes{0xff, 0xff, 0xff, 0xff, 0x7f, 0x90, 40, 1}})});
    const Bytes missing_track = [] {
        Bytes b = smf(0, 480, {track({})});
        b[11] = 2; // the header names two tracks
        return b;
    }();
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"not MIDI", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a Standard MIDI File"},
        {"format 2", smf(2, 480, {track({})}), "format 2"},
        {"truncated track", truncated, "truncated"},
        {"data byte first", no_status, "no status"},
        {"five-byte delta", long_vlq, "longer than four bytes"},
        {"missing track", missing_track, "fewer tracks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse_midi(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const stavel::render::RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
