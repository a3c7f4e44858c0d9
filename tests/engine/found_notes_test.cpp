// Parts from notes found in the audio: each starts at its note's first frame, is measured from
// there, and has its gain in place when that frame reaches the output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../render/note_scores.h"
#include "../render/plucked_bass.h"
#include "engine_fixture.h"

namespace stavel::test {
namespace {

struct FoundPart {
    int64_t first_input_frame;
    float gain_db;
};

struct Levelled {
    std::vector<float> out;
    std::vector<FoundPart> parts;
};

// Runs a mono line through the engine in 64-frame blocks, as hosts run it, reading every part
// the engine closes; MIDI notes in `midi` go in at their frames, and the source switches to Audio
// at `audio_from` when given.
Levelled level(const std::vector<float>& mono, const Settings& settings, uint64_t audio_from = 0,
               const std::vector<NoteEvent>& midi = {}) {
    Leveller engine = make_engine(48000.0f, 1, settings);
    Levelled r;
    r.out = mono;
    r.out.resize(mono.size() + engine.latency_samples(), 0.0f);
    uint64_t seen = 0;
    size_t next_midi = 0;
    for (uint64_t at = 0; at < r.out.size(); at += 64) {
        if (settings.source == Source::Midi && audio_from > 0 && at == audio_from) {
            Settings audio = settings;
            audio.source = Source::Audio;
            engine.apply_settings(audio);
        }
        for (; next_midi < midi.size() && midi[next_midi].frame < at + 64; ++next_midi) {
            if (midi[next_midi].on) engine.note_on(midi[next_midi].note);
            else engine.note_off(midi[next_midi].note);
        }
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(64, r.out.size() - at));
        engine.process_block(r.out.data() + at, nullptr, n);
        for (; seen < engine.closed_part_count(); ++seen) {
            const PartReport p = engine.closed_part(seen);
            if (!p.below_gate) r.parts.push_back({int64_t(p.start_frame) - int64_t(engine.lengths().span), p.gain_db});
        }
    }
    r.out.erase(r.out.begin(), r.out.begin() + engine.latency_samples());
    return r;
}

// The lines lie around -22 LUFS, ±6 dB from note to note: within Range of this target.
Settings found_notes_at(float target) {
    Settings s = audio_notes();
    s.target = target;
    return s;
}

std::vector<KeyedStart> starts_of(const std::vector<FoundPart>& parts) {
    std::vector<KeyedStart> s;
    for (const FoundPart& p : parts)
        if (p.first_input_frame >= 0) s.push_back({uint64_t(p.first_input_frame), 0});
    return s;
}

std::vector<KeyedStart> starts_of(const BassLine& line) {
    std::vector<KeyedStart> s;
    for (const TrueNote& n : line.notes) s.push_back({n.start_frame, 0});
    return s;
}

std::vector<NoteEvent> true_midi_notes(const BassLine& line, uint64_t before = UINT64_MAX) {
    std::vector<NoteEvent> midi;
    for (const TrueNote& n : line.notes)
        if (n.start_frame < before) midi.push_back({n.start_frame, uint8_t(n.key), true});
    return midi;
}

// Found notes level the line almost as well as the true notes given as MIDI.
TEST(FoundNotes, PartsStartAtTheNotesAndLevelAlmostAsTheTrueNotesDo) {
    // The bound on the spread at the notes found, as a multiple of that at the true notes. The
    // plain line's slide ends and ghost notes at a ringing key are still partly missed.
    struct Case {
        std::string name;
        BassStyle style;
        double max_ratio;
    };
    BassStyle plain;
    plain.seconds = 12.0;
    BassStyle fast = plain;
    fast.bpm = 170.0;
    fast.after_rest = 0.3;
    BassStyle noisy = plain;
    noisy.noise_db = -50.0;
    noisy.seed = 7;
    for (const Case& c :
         {Case{"plain", plain, 1.6}, Case{"fast sixteenths", fast, 1.25}, Case{"noise floor", noisy, 1.25}}) {
        SCOPED_TRACE(c.name);
        const BassLine line = make_bass_line(c.style);
        const Levelled found = level(line.mono, found_notes_at(-22.0f));
        Settings midi = midi_notes();
        midi.target = -22.0f;
        const Levelled truth = level(line.mono, midi, 0, true_midi_notes(line));
        const OnsetScore score = score_onsets(starts_of(line), starts_of(found.parts), 48000 / 50);
        EXPECT_GE(score.f_measure(), 0.85)
            << score.matched << " of " << score.truth << " notes, " << score.found << " parts";
        std::vector<uint64_t> note_starts;
        for (const TrueNote& n : line.notes) note_starts.push_back(n.start_frame);
        const double at_found = first_100ms_spread_db(found.out, 1, 48000, note_starts);
        const double at_truth = first_100ms_spread_db(truth.out, 1, 48000, note_starts);
        EXPECT_LT(at_found, c.max_ratio * at_truth)
            << "spread " << at_found << " dB at the notes found, " << at_truth << " dB at the true notes";
    }
}

TEST(FoundNotes, EachGainIsInPlaceWhenItsPartsFirstFrameIsHeard) {
    BassStyle style;
    style.seconds = 6.0;
    const BassLine line = make_bass_line(style);
    const Levelled r = level(line.mono, found_notes_at(-22.0f));
    ASSERT_GT(r.parts.size(), 4u);
    for (size_t k = 0; k + 1 < r.parts.size(); ++k) {
        const int64_t from = r.parts[k].first_input_frame, to = r.parts[k + 1].first_input_frame;
        if (from < 0) continue;
        const float gain = std::pow(10.0f, r.parts[k].gain_db / 20.0f);
        // From the part's first frame to where the next part's ramp begins.
        for (int64_t i = from; i + 240 < to && i < int64_t(line.mono.size()); ++i)
            if (std::fabs(line.mono[size_t(i)]) > 1e-3f) {
                ASSERT_NEAR(r.out[size_t(i)] / line.mono[size_t(i)], gain, 2e-3f * gain)
                    << "part " << k << " at input frame " << from << ", frame " << i;
            }
    }
}

TEST(FoundNotes, TheSameNotesWhateverTheTakesOffset) {
    BassStyle style;
    style.seconds = 8.0;
    const BassLine line = make_bass_line(style);
    const std::vector<KeyedStart> unshifted = starts_of(level(line.mono, found_notes_at(-22.0f)).parts);
    for (const uint32_t shift : {1u, 77u, 128u, 239u}) {
        std::vector<float> shifted(shift, 0.0f);
        shifted.insert(shifted.end(), line.mono.begin(), line.mono.end());
        std::vector<KeyedStart> moved = starts_of(level(shifted, found_notes_at(-22.0f)).parts);
        for (KeyedStart& s : moved) s.frame = s.frame >= shift ? s.frame - shift : 0;
        const OnsetScore same = score_onsets(unshifted, moved, 48);
        EXPECT_GE(same.f_measure(), 0.95) << "shift " << shift << ": " << same.matched << " of " << same.truth;
    }
}

// The source switched from MIDI to Audio while a note sounds: the notes after it start parts at
// once, with no wait for silence.
TEST(FoundNotes, SwitchingFromMidiToAudioMidNoteKeepsFindingNotes) {
    BassStyle style;
    style.seconds = 8.0;
    style.after_rest = 0.0; // no rest the old tracker could have used to recover
    const BassLine line = make_bass_line(style);
    const uint64_t switch_at = 48000 * 2 + 64 * 10;
    const Levelled r = level(line.mono, midi_notes(), switch_at, true_midi_notes(line, switch_at));
    std::vector<KeyedStart> after_switch;
    for (const TrueNote& n : line.notes)
        if (n.start_frame > switch_at + 4800) after_switch.push_back({n.start_frame, 0});
    std::vector<KeyedStart> found;
    for (const KeyedStart& s : starts_of(r.parts))
        if (s.frame > switch_at + 4800) found.push_back(s);
    EXPECT_GE(score_onsets(after_switch, found, 960).recall(), 0.85);
}

} // namespace
} // namespace stavel::test
