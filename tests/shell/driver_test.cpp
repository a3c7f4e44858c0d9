// The audio-thread driver: engine construction, settings, notes at their sample positions,
// transport and snapshots.

#include "shell_fixture.h"

namespace stavel::test {
namespace {

using clapfw::hosting::InputEventList;
using clapfw::hosting::note_event;

using Driver = ShellFixture;

TEST_F(Driver, SnapshotsComeEveryThirtiethOfASecondAcrossBlocks) {
    ASSERT_TRUE(activate(48000));
    EXPECT_EQ(shell().snapshot_interval(), 1600u);
    start();
    auto audio = sine(2, 8192, 110, 0.1, 48000);
    uint32_t at = 0;
    for (int block = 0; block < 3; ++block, at += 512) run(audio, at, 512);
    EXPECT_EQ(popped_snapshots(), 0);
    run(audio, at, 63); // frames 1537..1599: the 1600th frame has not been counted yet
    at += 63;
    EXPECT_EQ(popped_snapshots(), 0);
    run(audio, at, 1);
    at += 1;
    EXPECT_EQ(popped_snapshots(), 1);
    run(audio, at, 1599);
    at += 1599;
    EXPECT_EQ(popped_snapshots(), 0);
    run(audio, at, 1);
    at += 1;
    EXPECT_EQ(popped_snapshots(), 1);
    run(audio, at, 3200); // one long block may publish several
    EXPECT_EQ(popped_snapshots(), 2);

    for (const auto& [rate, interval] : {std::pair{96000.0, 3200u}, {44100.0, 1470u}}) {
        ASSERT_TRUE(activate(rate));
        EXPECT_EQ(shell().snapshot_interval(), interval);
    }
}

TEST_F(Driver, UnsupportedRateFailsAndKeepsTheEngine) {
    ASSERT_TRUE(activate(48000));
    const uint32_t latency = engine().latency_samples();
    EXPECT_FALSE(activate(7000));
    ASSERT_TRUE(shell().engine().has_value());
    EXPECT_EQ(shell().engine()->sample_rate(), 48000.0f);
    EXPECT_EQ(instance_->latency_samples(), latency);
    EXPECT_FALSE(activate(400000));
    EXPECT_EQ(shell().engine()->sample_rate(), 48000.0f);
}

// Parts from MIDI notes: counts the parts the engine closed after `events`.
uint64_t parts_after(ShellFixture& f, const InputEventList& events, uint32_t frames) {
    f.set_param(stavel::param_segment, 0.0f); // parts at notes
    f.set_param(stavel::param_source, 1.0f);  // notes from MIDI
    EXPECT_TRUE(f.activate(48000));
    f.start();
    auto audio = sine(2, frames, 110, 0.2, 48000);
    f.run(audio, 0, frames, &events);
    return f.engine().snapshot().part_count;
}

TEST_F(Driver, NoteReleasesOfEveryKindEndTheNote) {
    struct Case {
        const char* what;
        clap::NoteEvent release;
    };
    auto vel0 = note_event(clap::event_note_on, 1000, 43, 0.0);
    const Case cases[] = {
        {"velocity-0 note-on", vel0},
        {"note-off", note_event(clap::event_note_off, 1000, 43)},
        {"choke", note_event(clap::event_note_choke, 1000, 43)},
        {"wildcard note-off", note_event(clap::event_note_off, 1000, -1)},
    };
    for (const Case& c : cases) {
        InputEventList events;
        events.add(note_event(clap::event_note_on, 0, 43));
        events.add(c.release);
        // Had the release counted as a new note, a second part would start.
        EXPECT_EQ(parts_after(*this, events, 20000), 1u) << c.what;
    }
}

TEST_F(Driver, WildcardReleaseNeverRestartsAnOlderNote) {
    InputEventList events;
    events.add(note_event(clap::event_note_on, 0, 45));
    events.add(note_event(clap::event_note_on, 1000, 40)); // newest has the lower key
    events.add(note_event(clap::event_note_off, 2000, -1));
    EXPECT_EQ(parts_after(*this, events, 20000), 2u);
}

TEST_F(Driver, MidiNoteMessagesOnTheNotePort) {
    InputEventList events;
    events.add(clapfw::hosting::midi_event(0, 0x90, 40, 100));
    events.add(clapfw::hosting::midi_event(1000, 0x91, 43, 100));
    events.add(clapfw::hosting::midi_event(2000, 0x91, 43, 0)); // release: 40 sounds again
    events.add(clapfw::hosting::midi_event(3000, 0x80, 40, 0));
    EXPECT_EQ(parts_after(*this, events, 20000), 3u);
}

// A note-on at frame 5 of a block reaches the tracker before frame 5 (not 4): its part starts
// span frames later, so its gain ramp begins span + M frames after it, which the audio shows
// (before the first part the output is the input, delayed, exactly).
TEST_F(Driver, NoteReachesTheTrackerAtItsSamplePosition) {
    InputEventList events;
    events.add(note_event(clap::event_note_on, 5, 40));
    set_param(stavel::param_segment, 0.0f);
    set_param(stavel::param_source, 1.0f);
    ASSERT_TRUE(activate(48000));
    start();
    const uint32_t frames = 30000, block_start = 10000;
    auto audio = sine(1, frames, 110, 0.05, 48000);
    audio.push_back(audio[0]);
    const auto dry = audio[0];
    run(audio, 0, block_start);
    run(audio, block_start, 512, &events);
    run(audio, block_start + 512, frames - block_start - 512);
    const uint32_t latency = engine().latency_samples();
    const uint64_t span = engine().lengths().span;
    uint32_t first_changed = 0;
    for (uint32_t n = latency; n < frames; ++n) {
        if (audio[0][n] != dry[n - latency]) {
            first_changed = n;
            break;
        }
    }
    EXPECT_EQ(first_changed, block_start + 5 + span + engine().lengths().measure);
}

TEST_F(Driver, MonoLayoutLeavesTheSecondChannelAlone) {
    const auto* configs =
        static_cast<const clap::PluginAudioPortsConfig*>(plugin_->get_extension(plugin_, clap::ext_audio_ports_config));
    ASSERT_TRUE(configs->select(plugin_, 1));
    ASSERT_TRUE(activate(48000));
    EXPECT_EQ(engine().channels(), 1u);
    start();
    auto audio = sine(2, 4096, 110, 0.3, 48000);
    std::fill(audio[1].begin(), audio[1].end(), 0.25f);
    run(audio, 0, 4096);
    for (float v : audio[1]) ASSERT_EQ(v, 0.25f);
}

TEST_F(Driver, LearnPressedTwiceArmsOnce) {
    ASSERT_TRUE(activate(48000));
    start();
    shell().bridge()->learn_request.store(true);
    shell().bridge()->learn_request.store(true);
    auto audio = sine(2, 48000 * 3, 110, 0.2, 48000);
    run(audio, 0, 256);
    EXPECT_FALSE(shell().bridge()->learn_request.load());
    EXPECT_TRUE(engine().snapshot().learn_armed);
    run(audio, 256, uint32_t(audio[0].size()) - 256); // grid parts every beat at 120 BPM
    const stavel::Snapshot s = engine().snapshot();
    EXPECT_GE(s.part_count, 3u);
    EXPECT_EQ(s.learn_count, 1u);
    EXPECT_FALSE(s.learn_armed);
    EXPECT_TRUE(std::isfinite(s.learned_lufs));
}

TEST_F(Driver, TransportSetsTheGridFromTheHost) {
    ASSERT_TRUE(activate(48000));
    start();
    auto audio = sine(2, 1024, 110, 0.2, 48000);
    const auto playing = clapfw::hosting::transport_event(0, 90.0, true, 8.0);
    run(audio, 0, 512, nullptr, &playing);
    stavel::Snapshot s = engine().snapshot();
    EXPECT_EQ(s.tempo_bpm, 90.0);
    EXPECT_TRUE(s.host_transport);
    auto stopped = clapfw::hosting::transport_event(0, 100.0, false, 8.0);
    run(audio, 512, 512, nullptr, &stopped);
    s = engine().snapshot();
    EXPECT_EQ(s.tempo_bpm, 100.0);
    EXPECT_FALSE(s.host_transport); // a position only while playing
    run(audio, 0, 512, nullptr, nullptr);
    EXPECT_EQ(engine().snapshot().tempo_bpm, 100.0); // no transport: the clock runs on
}

} // namespace
} // namespace stavel::test
