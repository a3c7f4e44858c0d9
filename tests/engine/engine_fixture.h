#pragma once
// Helpers for driving the leveller end to end: building engines, test signals, and running
// frames while noting on which frames parts close.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "core/leveller.h"

namespace stavel::test {

inline Leveller make_engine(float sample_rate_hz, uint32_t channels, const Settings& settings = {}) {
    LevellerOrError made = Leveller::create(sample_rate_hz, channels);
    if (!std::holds_alternative<Leveller>(made)) {
        ADD_FAILURE() << "create failed: " << describe(std::get<EngineError>(made));
        std::abort();
    }
    Leveller engine = std::move(std::get<Leveller>(made));
    EXPECT_EQ(engine.apply_settings(settings), std::nullopt);
    engine.reset();
    return engine;
}

inline Settings midi_notes() {
    Settings s;
    s.source = Source::Midi;
    s.segment = Segment::Notes;
    return s;
}

inline Settings audio_notes() {
    Settings s;
    s.source = Source::Audio;
    s.segment = Segment::Notes;
    return s;
}

// Peak amplitude of a 997 Hz sine that a mono engine measures at `lufs`.
inline float sine_amplitude_for_lufs(double lufs) { return static_cast<float>(std::pow(10.0, (lufs + 3.0103) / 20.0)); }

// A phase-continuous 997 Hz sine at 48 kHz whose amplitude steps between pieces.
struct Piece {
    uint64_t frames;
    float amplitude;
};
inline std::vector<float> stepped_sine(const std::vector<Piece>& pieces, double freq_hz = 997.0,
                                       double sample_rate_hz = 48000.0) {
    std::vector<float> out;
    uint64_t n = 0;
    for (const Piece& p : pieces) {
        for (uint64_t i = 0; i < p.frames; ++i, ++n) {
            const double phase = 2.0 * std::numbers::pi * freq_hz * static_cast<double>(n) / sample_rate_hz;
            out.push_back(p.amplitude * static_cast<float>(std::sin(phase)));
        }
    }
    return out;
}

struct NoteEvent {
    uint64_t frame;
    uint8_t note;
    bool on;
};

struct RunResult {
    std::vector<float> left;
    std::vector<float> right;
    std::vector<uint64_t> close_frames; // frames on which a part closed
    Snapshot last;
};

// Runs `left`/`right` (right may be empty) through the engine frame by frame, feeding MIDI notes
// at their frames before processing, and notes the frames on which a part closes.
inline RunResult run(Leveller& engine, const std::vector<float>& left, const std::vector<float>& right = {},
                     const std::vector<NoteEvent>& notes = {}) {
    RunResult r;
    r.left.reserve(left.size());
    r.right.reserve(left.size());
    // Closed parts are counted, not read from the history, which stops growing at 32.
    uint64_t parts = engine.closed_part_count();
    size_t next_note = 0;
    for (size_t n = 0; n < left.size(); ++n) {
        while (next_note < notes.size() && notes[next_note].frame == n) {
            const NoteEvent& e = notes[next_note++];
            if (e.on) engine.note_on(e.note);
            else engine.note_off(e.note);
        }
        const StereoFrame out = engine.process_frame(left[n], right.empty() ? 0.0f : right[n]);
        r.left.push_back(out[0]);
        r.right.push_back(out[1]);
        const uint64_t now = engine.closed_part_count();
        if (now != parts) r.close_frames.push_back(n);
        parts = now;
    }
    r.last = engine.snapshot();
    return r;
}

// Note-ons at `frames` (the part starting one span later, on the frame whose measurement tap
// carries that input frame).
inline std::vector<NoteEvent> note_ons(const std::vector<uint64_t>& frames, uint8_t note = 40) {
    std::vector<NoteEvent> v;
    for (uint64_t f : frames) v.push_back({f, note, true});
    return v;
}

} // namespace stavel::test
