// Note decisions from gate events and per-hop detections, driven with exact detections so that
// every hop count can be checked to the hop.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dsp/note_states.h"

namespace dsp::test {
namespace {

using dsp::Detection;
using dsp::NoteState;
using dsp::NoteStateMachine;

// The counts at 48 kHz (200, 80, 40 and 20 ms of 5 ms hops).
constexpr dsp::HopCounts hops_48k{40, 16, 8, 4};

Detection P(float note) { return Detection::pitched(note); }
const Detection U = Detection::unpitched();
const Detection S = Detection::silent();

NoteStateMachine in_state(NoteState s) {
    NoteStateMachine m(hops_48k);
    switch (s) {
    case NoteState::Idle: break;
    case NoteState::Tracking: m.start(40.0f); break;
    case NoteState::Unsure: m.gate_opened(U); break;
    case NoteState::Pending:
        m.start(40.0f);
        for (int i = 0; i < 4; ++i) m.hop(S);
        break;
    }
    EXPECT_EQ(m.state(), s);
    return m;
}

TEST(NoteStates, TransitionTable) {
    struct Case {
        NoteState from;
        std::string what;
        std::function<bool(NoteStateMachine&)> event;
        NoteState to;
        bool new_note;
    };
    auto gate_open = [](Detection d) { return [d](NoteStateMachine& m) { return m.gate_opened(d); }; };
    auto hop = [](Detection d) { return [d](NoteStateMachine& m) { return m.hop(d); }; };
    auto gate_close = [](NoteStateMachine& m) {
        m.gate_closed();
        return false;
    };
    const std::vector<Case> cases = {
        {NoteState::Idle, "gate open, pitched", gate_open(P(45)), NoteState::Tracking, true},
        {NoteState::Idle, "gate open, unpitched", gate_open(U), NoteState::Unsure, false},
        {NoteState::Idle, "gate open, silent", gate_open(S), NoteState::Unsure, false},
        {NoteState::Idle, "hop (no analysis while idle)", hop(P(45)), NoteState::Idle, false},
        {NoteState::Tracking, "gate open, pitched again", gate_open(P(40)), NoteState::Tracking, true},
        {NoteState::Tracking, "gate open, unpitched", gate_open(U), NoteState::Unsure, false},
        {NoteState::Tracking, "gate close", gate_close, NoteState::Idle, false},
        {NoteState::Tracking, "hop unpitched", hop(U), NoteState::Tracking, false},
        {NoteState::Tracking, "one silent hop", hop(S), NoteState::Tracking, false},
        {NoteState::Tracking, "hop, same note", hop(P(40.5f)), NoteState::Tracking, false},
        {NoteState::Unsure, "hop pitched", hop(P(45)), NoteState::Tracking, true},
        {NoteState::Unsure, "hop unpitched", hop(U), NoteState::Unsure, false},
        {NoteState::Unsure, "hop silent", hop(S), NoteState::Unsure, false},
        {NoteState::Unsure, "gate close", gate_close, NoteState::Idle, false},
        {NoteState::Pending, "hop pitched", hop(P(40)), NoteState::Tracking, true},
        {NoteState::Pending, "hop unpitched", hop(U), NoteState::Unsure, false},
        {NoteState::Pending, "hop silent", hop(S), NoteState::Pending, false},
        {NoteState::Pending, "gate open, pitched", gate_open(P(47)), NoteState::Tracking, true},
        {NoteState::Pending, "gate close", gate_close, NoteState::Idle, false},
    };
    for (const Case& c : cases) {
        NoteStateMachine m = in_state(c.from);
        EXPECT_EQ(c.event(m), c.new_note) << c.what << " from " << static_cast<int>(c.from);
        EXPECT_EQ(m.state(), c.to) << c.what << " from " << static_cast<int>(c.from);
    }
}

TEST(NoteStates, TwentyMillisecondsOfSilentHopsEndTheNote) {
    NoteStateMachine m = in_state(NoteState::Tracking);
    for (const Detection d : {S, S, S, U, S, S, S, P(40), S, S, S}) m.hop(d); // interrupted runs
    EXPECT_EQ(m.state(), NoteState::Tracking);
    m.hop(S);
    EXPECT_EQ(m.state(), NoteState::Pending);
}

// Holds 40, then feeds `jump` semitones away until a note begins; returns the hops it took.
int hops_to_confirm(float jump, const std::vector<Detection>& interleave = {}) {
    NoteStateMachine m = in_state(NoteState::Tracking);
    for (int hop = 1; hop <= 200; ++hop) {
        for (const Detection d : interleave) EXPECT_FALSE(m.hop(d));
        if (m.hop(P(40.0f + jump))) {
            EXPECT_FLOAT_EQ(m.note(), 40.0f + jump);
            return hop;
        }
    }
    return -1;
}

TEST(NoteStates, HopsNeededToConfirmAJump) {
    struct Case {
        float jump;
        int hops;
    };
    for (const Case c :
         {Case{12.0f, 40}, Case{-12.0f, 16}, Case{7.0f, 8}, Case{-7.0f, 8}, Case{24.0f, 40}, Case{-24.0f, 16},
          Case{12.6f, 40}, Case{-11.4f, 16}, Case{11.25f, 8}, Case{0.8f, 8}, Case{-0.7f, 8}}) {
        EXPECT_EQ(hops_to_confirm(c.jump), c.hops) << "jump " << c.jump;
    }
    // Unpitched hops and short silences in between neither add to nor clear the candidate.
    EXPECT_EQ(hops_to_confirm(7.0f, {U, S}), 8);
    EXPECT_EQ(hops_to_confirm(-12.0f, {S, S, S}), 16);
}

TEST(NoteStates, CandidateCancelsRestartsAndAverages) {
    {
        // A detection back on the held note cancels the count.
        NoteStateMachine m = in_state(NoteState::Tracking);
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(m.hop(P(47)));
        EXPECT_FALSE(m.hop(P(40.3f)));
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(m.hop(P(47)));
        EXPECT_TRUE(m.hop(P(47)));
    }
    {
        // A spread of 0.5 semitone or more restarts the count at the newest detection.
        NoteStateMachine m = in_state(NoteState::Tracking);
        EXPECT_FALSE(m.hop(P(47.0f)));
        EXPECT_FALSE(m.hop(P(47.3f)));
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(m.hop(P(47.6f))); // restarted at 47.6 on the first
        EXPECT_TRUE(m.hop(P(47.6f)));
        EXPECT_FLOAT_EQ(m.note(), 47.6f);
    }
    {
        // The new note is the mean of the agreeing detections.
        NoteStateMachine m = in_state(NoteState::Tracking);
        const float v[] = {47.0f, 47.2f, 47.4f, 47.1f, 47.3f, 47.0f, 47.2f, 47.4f};
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(m.hop(P(v[i])));
        EXPECT_TRUE(m.hop(P(v[7])));
        EXPECT_NEAR(m.note(), 47.2f, 1e-5f);
    }
    {
        // The hops needed are judged on each hop's own detection: seven octave-like hops (11.35
        // is within 0.7 of 12), then one that is not (11.25) completes the shorter count.
        NoteStateMachine m = in_state(NoteState::Tracking);
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(m.hop(P(51.35f)));
        EXPECT_TRUE(m.hop(P(51.25f)));
    }
}

TEST(NoteStates, GlidesBelowSevenTenthsPerHopNeverStartANote) {
    for (float per_hop : {0.02f, 0.05f, 0.1f, 0.2f, 0.4f, 0.69f, -0.05f, -0.3f, -0.69f}) {
        NoteStateMachine m = in_state(NoteState::Tracking);
        const int hops = static_cast<int>(30.0f / std::fabs(per_hop)); // 30 semitones of glide
        for (int i = 1; i <= hops; ++i) ASSERT_FALSE(m.hop(P(40.0f + per_hop * static_cast<float>(i)))) << per_hop;
    }
    // Glides slow enough for the held note itself to follow (the smoothed pitch lags 4 hops of
    // glide behind) also settle at their end without a new note.
    for (float per_hop : {0.02f, 0.05f, -0.05f}) {
        NoteStateMachine m = in_state(NoteState::Tracking);
        const float end = 40.0f + per_hop * 200.0f;
        for (int i = 1; i <= 200; ++i) ASSERT_FALSE(m.hop(P(40.0f + per_hop * static_cast<float>(i)))) << per_hop;
        for (int i = 0; i < 50; ++i) ASSERT_FALSE(m.hop(P(end))) << per_hop;
        EXPECT_NEAR(m.note(), end, 0.25f) << per_hop;
    }
}

TEST(NoteStates, HeldNoteFollowsDriftInQuarterSemitoneSteps) {
    NoteStateMachine m = in_state(NoteState::Tracking);
    for (int i = 0; i < 100; ++i) m.hop(P(40.2f)); // smoothed settles 0.2 away: note stays
    EXPECT_EQ(m.note(), 40.0f);
    float last = m.note();
    int moves = 0;
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(m.hop(P(40.6f)));
        if (m.note() != last) {
            EXPECT_GE(std::fabs(m.note() - last), 0.25f);
            last = m.note();
            ++moves;
        }
    }
    EXPECT_EQ(moves, 2); // 40 -> 40.28 -> 40.53, then the last 0.07 is under a quarter
    EXPECT_NEAR(m.note(), 40.6f, 0.25f);
}

} // namespace
} // namespace dsp::test
