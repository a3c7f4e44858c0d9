// The tracker on generated bass audio: onset timing to the sample, unclear sounds, re-attacks,
// note changes by octave and fifth, glides, source switches and non-finite input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/onset_gate.h"
#include "dsp/tracker.h"
#include "harness.h"
#include "signals.h"

namespace dsp::test {
namespace {

using dsp::NoteState;
using dsp::Source;
using fixtures::Harness;
using fixtures::ms;

constexpr float sr = 48000.0f;

// First sample on which the pre-filtered input rises above the gate level (the onset gate opens).
uint64_t gate_opens_at(const std::vector<float>& input, const dsp::PitchTracker& t, float gate_db = -42.0f) {
    dsp::Biquad a;
    a.c = dsp::design_lowpass(1000.0f, sr);
    dsp::Biquad b;
    b.c = dsp::design_lowpass(1000.0f, sr);
    dsp::OnsetGate gate(t.derived().release, t.derived().gate_hold, gate_db);
    for (std::size_t n = 0; n < input.size(); ++n)
        if (gate.process(b.process(a.process(input[n]))) == dsp::OnsetGate::Change::Opened) return n;
    return std::numeric_limits<uint64_t>::max();
}

float midi_of(double hz) { return static_cast<float>(12.0 * std::log2(hz / 440.0) + 69.0); }

TEST(TrackerAudio, ToneOnsetBeginsANoteOneSpanAfterTheGateOpens) {
    for (double hz : {41.2, 110.0, 392.0}) {
        Harness h(sr);
        const auto input = fixtures::concat({fixtures::silence(2000), fixtures::sine(hz, sr, ms(400, sr), 0.3)});
        const uint64_t opens = gate_opens_at(input, h.tracker);
        ASSERT_LT(opens, 2000u + 60u) << hz; // within about a millisecond of the attack
        h.feed(input);
        ASSERT_EQ(h.starts.size(), 1u) << hz;
        EXPECT_EQ(h.starts[0].sample, opens + h.tracker.span()) << hz;
        EXPECT_NEAR(h.starts[0].note, midi_of(hz), 0.05f) << hz;
    }
}

TEST(TrackerAudio, BassToneWithAWeakFundamentalGivesItsOwnNote) {
    Harness h(sr);
    h.feed(fixtures::concat({fixtures::silence(1000), fixtures::bass_tone(41.2, sr, ms(800, sr))}));
    ASSERT_EQ(h.starts.size(), 1u);
    EXPECT_NEAR(h.starts[0].note, midi_of(41.2), 0.1f);
    EXPECT_NEAR(h.tracker.note(), midi_of(41.2), 0.3f);
}

TEST(TrackerAudio, UnclearBurstGivesNoNoteUntilTheGateOpensAgain) {
    Harness h(sr);
    h.feed(fixtures::concat({fixtures::silence(1000), fixtures::noise(ms(150, sr), 0.3f, 5)}));
    h.feed_silence(ms(400, sr)); // gate closes, the close is handled a span later
    EXPECT_TRUE(h.starts.empty());
    EXPECT_TRUE(h.visited(NoteState::Unsure));
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);

    const uint64_t tone_at = h.clock;
    h.feed(fixtures::sine(55.0, sr, ms(300, sr), 0.3));
    ASSERT_EQ(h.starts.size(), 1u);
    EXPECT_GE(h.starts[0].sample, tone_at + h.tracker.span());
    EXPECT_NEAR(h.starts[0].note, midi_of(55.0), 0.05f);
}

TEST(TrackerAudio, PitchAfterAnUnclearAttackBeginsTheNoteOnAHop) {
    // Noise, a short gap and a tone, all in one opening of the gate: the onset finds no pitch
    // (Unsure), and the note begins on the first hop whose window is pitched.
    Harness h(sr);
    h.feed(fixtures::concat({fixtures::silence(1000), fixtures::noise(ms(100, sr), 0.3f, 9),
                             fixtures::silence(ms(40, sr)), fixtures::sine(73.4, sr, ms(500, sr), 0.3)}));
    ASSERT_EQ(h.starts.size(), 1u);
    const uint64_t input_samples_per_hop = h.tracker.derived().hop * h.tracker.derived().decimation;
    EXPECT_EQ((h.starts[0].sample + 1) % input_samples_per_hop, 0u);
    EXPECT_NEAR(h.starts[0].note, midi_of(73.4), 0.25f);
    EXPECT_TRUE(h.visited(NoteState::Unsure));
}

TEST(TrackerAudio, ReattackAfterAShortGapPassesThroughPending) {
    Harness h(sr);
    const auto tone = fixtures::bass_tone(55.0, sr, ms(300, sr));
    h.feed(fixtures::concat({fixtures::silence(1000), tone, fixtures::silence(ms(60, sr)), tone}));
    h.feed_silence(ms(100, sr));
    ASSERT_EQ(h.starts.size(), 2u);
    const uint64_t second_attack = 1000 + tone.size() + ms(60, sr);
    EXPECT_GE(h.starts[1].sample, second_attack + h.tracker.span() - 2 * 240);
    EXPECT_LE(h.starts[1].sample, second_attack + h.tracker.span() + 2 * 240);
    EXPECT_TRUE(h.visited(NoteState::Pending, h.starts[0].sample));
    // The gate stayed open through the gap: no Idle between the two notes.
    for (uint64_t i = h.starts[0].sample; i < h.starts[1].sample; ++i) ASSERT_NE(h.states[i], NoteState::Idle);
}

// Holds one pitch, then steps to another without a break; returns how many hops after the step
// (plus one span, when the window first holds only the new pitch) the new note began.
double hops_after_step(double from_hz, double to_hz) {
    Harness h(sr);
    const std::size_t held = ms(500, sr);
    h.feed(fixtures::concat(
        {fixtures::silence(1000), fixtures::stepped_tone({{from_hz, held}, {to_hz, ms(800, sr)}}, sr, 0.3)}));
    EXPECT_EQ(h.starts.size(), 2u) << from_hz << " -> " << to_hz;
    if (h.starts.size() != 2) return -1.0;
    EXPECT_NEAR(h.starts[1].note, midi_of(to_hz), 0.1f);
    const double step_seen = static_cast<double>(1000 + held + h.tracker.span());
    return (static_cast<double>(h.starts[1].sample) - step_seen) / 240.0;
}

TEST(TrackerAudio, NoteChangesNeedLongerAgreementForOctaves) {
    // Hops needed: octave up 40, octave down 16, a fifth 8. The new pitch is first detected a
    // hop or two before the window holds only the new pitch, at the same point for every
    // interval, so the differences between the three show the counts to the hop.
    const double up = hops_after_step(55.0, 110.0);
    const double down = hops_after_step(110.0, 55.0);
    const double fifth = hops_after_step(55.0, 82.41);
    EXPECT_NEAR(up - down, 40.0 - 16.0, 1.0);
    EXPECT_NEAR(down - fifth, 16.0 - 8.0, 1.0);
    EXPECT_NEAR(fifth, 8.0, 3.0);
}

// A sine gliding at `semitones_per_s` from `start_hz` for `seconds`, then held at its last pitch.
struct GlideRun {
    std::vector<fixtures::NoteStart> starts;
    uint64_t glide_end_seen; // when the end of the glide fills half the window
    float final_note;
    float end_note;
};
GlideRun run_glide(double start_hz, double semitones_per_s, double seconds) {
    Harness h(sr);
    const auto glide = fixtures::glide(start_hz, semitones_per_s, sr, ms(seconds * 1000.0, sr), 0.3);
    const double end_hz = start_hz * std::pow(2.0, semitones_per_s * seconds / 12.0);
    h.feed(fixtures::concat({fixtures::silence(1000), glide, fixtures::sine(end_hz, sr, ms(400, sr), 0.3)}));
    return {h.starts, 1000 + glide.size() + h.tracker.span() / 2, h.tracker.note(), midi_of(end_hz)};
}

TEST(TrackerAudio, GlideGivesNoNewNote) {
    // Up to 0.5 semitone per 5 ms hop: no new note while it glides. Once a fast glide stops far
    // from the held note, the settled pitch may become a new note like any other change.
    for (double rate : {20.0, -20.0, 50.0, 100.0, -100.0}) {
        const GlideRun r = run_glide(rate > 0 ? 45.0 : 250.0, rate, 25.0 / std::fabs(rate));
        ASSERT_GE(r.starts.size(), 1u);
        for (std::size_t i = 1; i < r.starts.size(); ++i) EXPECT_GE(r.starts[i].sample, r.glide_end_seen) << rate;
    }
    // Slow glides (0.05 semitone per hop) are followed by the held note itself: one note in all.
    for (double rate : {10.0, -10.0}) {
        const GlideRun r = run_glide(rate > 0 ? 45.0 : 250.0, rate, 1.5);
        EXPECT_EQ(r.starts.size(), 1u) << rate;
        EXPECT_NEAR(r.final_note, r.end_note, 0.3f) << rate;
    }
}

TEST(TrackerAudio, SourceSwitchKeepsTheGateButDropsTheNote) {
    Harness h(sr);
    const auto tone = fixtures::sine(55.0, sr, ms(600, sr), 0.3);
    h.feed(fixtures::concat({fixtures::silence(1000), tone}));
    ASSERT_EQ(h.starts.size(), 1u);
    h.tracker.set_settings(-42.0f, Source::Midi);
    h.tracker.set_settings(-42.0f, Source::Audio);
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);
    // The gate is still open on the continuing tone: no new onset, so no note and no analysis.
    h.feed(tone);
    EXPECT_EQ(h.starts.size(), 1u);
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);
    // After the gate closes, the next tone begins a note again.
    h.feed_silence(ms(500, sr));
    h.feed(tone);
    EXPECT_EQ(h.starts.size(), 2u);
}

TEST(TrackerAudio, ResetForgetsTheSoundAndTheQueue) {
    Harness h(sr);
    const auto input = fixtures::concat({fixtures::silence(1000), fixtures::sine(98.0, sr, ms(300, sr), 0.3)});
    h.feed(std::vector<float>(input.begin(), input.begin() + 2000)); // gate open, note not yet due
    h.tracker.reset();
    h.feed_silence(h.tracker.span());
    EXPECT_TRUE(h.starts.empty());
    EXPECT_EQ(h.tracker.state(), NoteState::Idle);

    const uint64_t from = h.clock;
    h.feed(input);
    ASSERT_EQ(h.starts.size(), 1u);
    EXPECT_EQ(h.starts[0].sample, from + gate_opens_at(input, h.tracker) + h.tracker.span());
}

TEST(TrackerAudio, NonFiniteInputDoesNoHarmAndResetRecovers) {
    for (Source source : {Source::Audio, Source::Midi}) {
        Harness h(sr, -42.0f, source);
        auto input = fixtures::sine(80.0, sr, ms(300, sr), 0.3);
        input[5000] = std::numeric_limits<float>::quiet_NaN();
        input[9000] = std::numeric_limits<float>::infinity();
        input[9001] = -std::numeric_limits<float>::infinity();
        input[12000] = 3e38f;
        h.feed(input);
        h.tracker.note_on(40);
        h.feed(input);
        h.tracker.reset();
        h.tracker.set_settings(-42.0f, Source::Audio);
        const auto clean = fixtures::concat({fixtures::silence(1000), fixtures::sine(80.0, sr, ms(300, sr), 0.3)});
        const uint64_t from = h.clock;
        const std::size_t before = h.starts.size();
        h.feed(clean);
        ASSERT_EQ(h.starts.size(), before + 1);
        EXPECT_EQ(h.starts.back().sample, from + gate_opens_at(clean, h.tracker) + h.tracker.span());
    }
}

} // namespace
} // namespace dsp::test
