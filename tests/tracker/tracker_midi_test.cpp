// Derived sizes of the tracker, the span delay of every decision, and the MIDI note stack.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "dsp/tracker.h"
#include "harness.h"

namespace dsp::test {
namespace {

using dsp::NoteState;
using dsp::Source;
using fixtures::Harness;

TEST(TrackerDerived, TablesAtEverySampleRate) {
    // The columns depend on each other: fe is sr / d, l is fe / 30 rounded up, n is 2 * l + 3, and
    // span is n * d, counted in input samples. At 44.1 kHz this gives 6300, 210, 423 and 2961. hop
    // counts samples at the lower rate fe, while hold is 20 ms of input samples. The h columns are
    // times divided by the real hop_ms, so 200 / 4.92 = 40.6 makes 41 at 44.1 kHz.
    struct Row {
        float sr;
        uint32_t d;
        float fe;
        uint32_t l, n;
        uint64_t span;
        uint32_t hop;
        float hop_ms;
        uint32_t h200, h80, h40, h20;
        float release;
        uint64_t hold;
    };
    // 15 kHz: 15000 / 6000 = 2.5 rounds away from zero to 3.
    const Row rows[] = {
        {8000.0f, 1, 8000.0f, 267, 537, 537, 40, 5.0f, 40, 16, 8, 4, 0.99584198f, 160},
        {15000.0f, 3, 5000.0f, 167, 337, 1011, 25, 5.0f, 40, 16, 8, 4, 0.99778026f, 300},
        {44100.0f, 7, 6300.0f, 210, 423, 2961, 31, 4.9206347f, 41, 16, 8, 4, 0.9992444f, 882},
        {48000.0f, 8, 6000.0f, 200, 403, 3224, 30, 5.0f, 40, 16, 8, 4, 0.9993058f, 960},
        {96000.0f, 16, 6000.0f, 200, 403, 6448, 30, 5.0f, 40, 16, 8, 4, 0.99965286f, 1920},
        {384000.0f, 64, 6000.0f, 200, 403, 25792, 30, 5.0f, 40, 16, 8, 4, 0.99991322f, 7680},
    };
    for (const Row& r : rows) {
        const auto t = dsp::PitchTracker::create(r.sr, dsp::TrackerConfig{});
        const auto& d = t.derived();
        SCOPED_TRACE(r.sr);
        EXPECT_EQ(d.decimation, r.d);
        EXPECT_EQ(d.analysis_rate, r.fe);
        EXPECT_EQ(d.longest_lag, r.l);
        EXPECT_EQ(d.window, r.n);
        EXPECT_EQ(d.span, r.span);
        EXPECT_EQ(t.span(), r.span);
        EXPECT_EQ(d.hop, r.hop);
        EXPECT_FLOAT_EQ(d.hop_ms, r.hop_ms);
        EXPECT_EQ(d.hops_200ms, r.h200);
        EXPECT_EQ(d.hops_80ms, r.h80);
        EXPECT_EQ(d.hops_40ms, r.h40);
        EXPECT_EQ(d.hops_20ms, r.h20);
        // Just below 1 the tolerance is about two float steps, so only rounding in the last bits
        // may differ.
        EXPECT_NEAR(d.release, r.release, 1.2e-7f);
        EXPECT_EQ(d.gate_hold, r.hold);
    }
}

TEST(TrackerMidi, NoteOnBeginsExactlyOneSpanLater) {
    for (float sr : {8000.0f, 44100.0f, 48000.0f, 384000.0f}) {
        Harness h(sr, -42.0f, Source::Midi);
        const uint64_t span = h.tracker.span();
        h.run_to(100);
        h.tracker.note_on(40); // stamped with clock 100
        // The 50 extra samples would reveal a second start, or one that comes slightly late.
        h.run_to(100 + span + 50);
        ASSERT_EQ(h.starts.size(), 1u) << sr;
        EXPECT_EQ(h.starts[0].sample, 100 + span) << sr;
        EXPECT_EQ(h.starts[0].note, 40.0f);
    }
}

// A script of MIDI messages, one every 100 samples; returns the notes that began and the state.
struct MidiResult {
    std::vector<float> started;
    NoteState state;
    float note;
};
struct Msg {
    bool on;
    uint8_t note;
};
// Runs a script on a fresh tracker. Starts are listed in order, while state and note are read
// once, after the last message has taken effect.
MidiResult play(std::initializer_list<Msg> script) {
    Harness h(48000.0f, -42.0f, Source::Midi);
    for (const Msg m : script) {
        if (m.on) h.tracker.note_on(m.note);
        else h.tracker.note_off(m.note);
        // The gap gives each message its own due sample. Messages due on the same sample are
        // handled together and give at most one start, which would hide the steps in between.
        h.feed_silence(100);
    }
    // A message stamped at clock c acts on sample c + span, so span + 1 samples must run before
    // its effect can be seen.
    h.feed_silence(h.tracker.span() + 1);
    MidiResult r{{}, h.tracker.state(), h.tracker.note()};
    for (const auto& s : h.starts) r.started.push_back(s.note);
    return r;
}

Msg on(uint8_t n) { return {true, n}; }
Msg off(uint8_t n) { return {false, n}; }

TEST(TrackerMidi, LastNotePriorityStack) {
    struct Case {
        const char* name;
        MidiResult got;
        std::vector<float> started;
        NoteState state;
    };
    // The scripts run while this array is built. In the fourth row the second on(40) lifts 40
    // above 43 and begins it again; off(40) then uncovers 43, which also counts as a new start,
    // giving 40, 43, 40, 43. In the last row 200 is stored as 127, so off(127) releases it.
    const Case cases[] = {
        {"release of an older note changes nothing", play({on(40), on(43), off(40)}), {40, 43}, NoteState::Tracking},
        {"release of the last note goes idle", play({on(40), on(43), off(40), off(43)}), {40, 43}, NoteState::Idle},
        {"release of the newest returns to the one below",
         play({on(40), on(43), off(43)}),
         {40, 43, 40},
         NoteState::Tracking},
        {"pressing a held note again moves it to the top",
         play({on(40), on(43), on(40), off(40)}),
         {40, 43, 40, 43},
         NoteState::Tracking},
        {"re-pressed note is held once",
         play({on(40), on(43), on(40), off(40), off(43)}),
         {40, 43, 40, 43},
         NoteState::Idle},
        {"release of a note not held changes nothing", play({on(40), off(41)}), {40}, NoteState::Tracking},
        {"release with nothing held changes nothing", play({off(41)}), {}, NoteState::Idle},
        {"numbers above 127 are 127", play({on(200), off(127)}), {127}, NoteState::Idle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.started, c.started) << c.name;
        EXPECT_EQ(c.got.state, c.state) << c.name;
    }
    // The older note's release must leave the sounding pitch alone too, not just the state.
    EXPECT_EQ(play({on(40), on(43), off(40)}).note, 43.0f);
}

// The stack holds 16 notes. Pressing 30 to 46 pushes out the oldest and leaves 31 to 46.
TEST(TrackerMidi, SeventeenthHeldNoteDropsTheFirst) {
    Harness h(48000.0f, -42.0f, Source::Midi);
    for (uint8_t n = 30; n <= 46; ++n) h.tracker.note_on(n); // 17 notes, 30 is dropped
    h.tracker.note_off(30);                                  // not held any more: nothing
    h.feed_silence(h.tracker.span() + 1);
    EXPECT_EQ(h.starts.size(), 1u); // all due on the same sample
    EXPECT_EQ(h.tracker.note(), 46.0f);
    EXPECT_EQ(h.tracker.state(), NoteState::Tracking);

    // Releasing from the top walks down through the 15 others, then goes idle at 31.
    for (uint8_t n = 46; n >= 31; --n) {
        h.tracker.note_off(n);
        // One sample between releases makes them fall due on different samples, so each uncovered
        // note gets its own start.
        h.feed_silence(1);
    }
    h.feed_silence(h.tracker.span());
    // One start for 46, then 15 for 45 down to 31. Releasing 31 uncovers nothing, so it adds none.
    ASSERT_EQ(h.starts.size(), 16u);
    EXPECT_EQ(h.starts.back().note, 31.0f);
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);
}

// The queue has room for 64 events, and the overflow must cost the oldest one. If the newest were
// refused instead, note 10 would begin and stay held.
TEST(TrackerMidi, FullEventQueueDropsTheOldest) {
    Harness h(48000.0f, -42.0f, Source::Midi);
    h.tracker.note_on(10);
    // Note 99 is never pressed, so these releases fill slots without affecting the stack.
    for (int i = 0; i < 63; ++i) h.tracker.note_off(99); // 64 queued now
    h.tracker.note_off(10); // 65th: the note_on(10) is lost, so this release finds nothing held
    h.feed_silence(h.tracker.span() + 1);
    EXPECT_TRUE(h.starts.empty());
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);
}

TEST(TrackerMidi, NotesActOnlyWhileTheSourceIsMidi) {
    Harness h(48000.0f, -42.0f, Source::Audio);
    h.tracker.note_on(40);
    // Silence keeps the audio side from starting a note, so a start here could only come from the
    // note_on.
    h.feed_silence(h.tracker.span() + 1);
    EXPECT_TRUE(h.starts.empty());
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);
}

TEST(TrackerMidi, SourceSwitchDropsQueuedEventsAndHeldNotes) {
    Harness h(48000.0f, -42.0f, Source::Midi);
    h.tracker.note_on(40);
    h.tracker.note_on(43);
    h.feed_silence(h.tracker.span() + 1);
    ASSERT_EQ(h.starts.size(), 1u); // both due on one sample

    h.tracker.note_on(45); // queued, not yet due
    h.feed_silence(10);
    // No sample runs between the two switches, so the calls themselves must clear the queue, the
    // stack and the state.
    h.tracker.set_settings(-42.0f, Source::Audio);
    h.tracker.set_settings(-42.0f, Source::Midi);
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);
    h.feed_silence(h.tracker.span() + 1);
    EXPECT_EQ(h.starts.size(), 1u); // the queued 45 is gone

    // 40 and 43 are no longer held: releasing a new top note goes idle, not back to 43.
    h.tracker.note_on(47);
    // Keeps press and release on separate due samples, so 47 really begins before it is let go.
    // Were 43 still held, the release would give a further start and leave the state at Tracking.
    h.feed_silence(1);
    h.tracker.note_off(47);
    h.feed_silence(h.tracker.span() + 1);
    ASSERT_EQ(h.starts.size(), 2u);
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);

    // Settings with the same source keep the queue.
    h.tracker.note_on(48);
    // Only the gate level changes here, so the waiting 48 must survive and begin on time.
    h.tracker.set_settings(-30.0f, Source::Midi);
    h.feed_silence(h.tracker.span() + 1);
    ASSERT_EQ(h.starts.size(), 3u);
    EXPECT_EQ(h.starts[2].note, 48.0f);
}

TEST(TrackerMidi, ResetDiscardsQueuedEventsAndKeepsTheDelay) {
    Harness h(48000.0f, -42.0f, Source::Midi);
    h.tracker.note_on(40);
    h.feed_silence(500);
    h.tracker.reset();
    // With the 500 samples before the reset, this runs past the moment at which 40 would have been
    // due.
    h.feed_silence(h.tracker.span());
    EXPECT_TRUE(h.starts.empty());

    const uint64_t queued_at = h.clock;
    h.tracker.note_on(41);
    h.feed_silence(h.tracker.span() + 1);
    ASSERT_EQ(h.starts.size(), 1u);
    EXPECT_EQ(h.starts[0].sample, queued_at + h.tracker.span());
}

// A tracker that follows MIDI notes only skips the audio analysis; its answers, sample by sample
// and block by block, must be those of a tracker that runs it, whatever the audio.
TEST(TrackerMidi, FollowingMidiOnlyGivesTheSameAnswers) {
    for (const bool by_block : {false, true}) {
        SCOPED_TRACE(by_block ? "process_block" : "process");
        PitchTracker full = PitchTracker::create(48000.0f, TrackerConfig{});
        PitchTracker midi_only = PitchTracker::create(48000.0f, TrackerConfig{});
        midi_only.follow_midi_only();
        for (PitchTracker* t : {&full, &midi_only}) t->set_settings(-42.0f, Source::Midi);
        uint64_t starts = 0;
        for (uint32_t block = 0; block < 300; ++block) {
            // 37 and 150 share no factor, so 300 blocks use every length from 1 to 150 exactly
            // twice, starting 1, 38, 75, 112, 149, 36.
            const uint32_t n = 1 + (block * 37) % 150; // 1 to 150 samples
            for (PitchTracker* t : {&full, &midi_only}) {
                if (block % 5 == 0) t->note_on(static_cast<uint8_t>(36 + block % 7));
                // Releases the note pressed three blocks earlier: block 5 presses 41 and block 8
                // releases 36 + 5 = 41. Both trackers must get the same events before the same
                // block.
                if (block % 5 == 3) t->note_off(static_cast<uint8_t>(36 + (block - 3) % 7));
            }
            std::vector<float> x(n);
            // A loud tone, far above the -42 dB gate, gives the full tracker real audio that must
            // not leak into its MIDI answers.
            for (uint32_t i = 0; i < n; ++i) x[i] = 0.5f * std::sin(0.02f * static_cast<float>(block * 150 + i));
            std::vector<bool> a(n), b(n);
            if (by_block) {
                // process_block writes to a plain bool array, which a vector<bool> cannot offer
                // because it packs its bits. 150 is the longest block.
                bool fa[150], fb[150];
                full.process_block(x.data(), n, fa);
                midi_only.process_block(x.data(), n, fb);
                a.assign(fa, fa + n);
                b.assign(fb, fb + n);
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    a[i] = full.process(x[i]);
                    b[i] = midi_only.process(x[i]);
                }
            }
            ASSERT_EQ(a, b) << "block " << block;
            ASSERT_EQ(full.state(), midi_only.state());
            ASSERT_EQ(full.note(), midi_only.note());
            for (const bool s : a) starts += s ? 1 : 0;
        }
        // Guards against two trackers that agree only by staying silent. There are 60 presses, but
        // the last ones are still waiting out the span when the loop ends.
        EXPECT_GT(starts, 50u);
    }
}

} // namespace
} // namespace dsp::test
