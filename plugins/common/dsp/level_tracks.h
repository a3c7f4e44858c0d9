#pragma once
// The level envelopes of the note-start finder, one value per 1 ms frame, each the mean square
// over a trailing window in dB (so a rise begins on the frame the new note enters it): the pluck
// band over 2 ms, the body band over 4 ms, the whole band over 16 ms (one period of the lowest
// string) and over 32 ms (steady over a low note's period). Kept for the last `history` frames.
// Allocates only when sized.

#include <cstdint>

#include "frame_ring.h"
#include "note_bands.h"

namespace dsp {

inline constexpr int pluck_window_ms = 2, body_window_ms = 4, whole_window_ms = 16, steady_window_ms = 32;

class LevelTracks {
public:
    void size_for(uint64_t history);
    void reset();

    // The powers of the next frame; it becomes frame `frames() - 1`.
    void add(const BandPowers& powers);

    int64_t frames() const { return frames_; }
    // dB levels at a frame still kept (before the first frame: silence).
    const FrameRing<float>& pluck() const { return pluck_db_; }
    const FrameRing<float>& body() const { return body_db_; }
    const FrameRing<float>& whole() const { return whole_db_; }
    const FrameRing<float>& steady() const { return steady_db_; }

private:
    struct Trailing {
        FrameRing<float> power;
        double sum = 0.0;
        int window = 1;
        float add(int64_t frame, float p);
    };
    Trailing pluck_, body_, whole_, steady_;
    FrameRing<float> pluck_db_, body_db_, whole_db_, steady_db_;
    int64_t frames_ = 0;
};

} // namespace dsp
