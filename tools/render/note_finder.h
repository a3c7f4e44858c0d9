#pragma once
// Finds the notes of a whole bass recording, looking backwards and forwards as far as it needs:
// where each note begins (its attack, not where it is recognised), where it ends, its MIDI key and
// its level. Offline and non-causal; plain C++ with no plug-in, GUI or file dependency.
//
// Method. The mono signal is reduced, as it streams in, to a few feature tracks:
//   - three level envelopes in 1 ms frames, each a mean square over a trailing window (so a rise
//     begins on the frame the new note enters it): the pluck band above 2 kHz over 2 ms, the body
//     band 300 Hz..2.4 kHz over 4 ms and the whole band under 2.4 kHz over 16 ms (one period of the
//     lowest string);
//   - a pitch track every 5 ms: YIN (the tracker's own estimate) on the signal decimated to about
//     6 kHz, 35..420 Hz, over a window two longest periods long.
// When the file is complete:
//   1. Noise floor and loud level of each envelope are its 10th and 97th percentiles. A note must
//      reach the gate: 12 dB over the floor, at most 45 dB under the loud level and over -70 dBFS.
//      Steady noise or hum never rises 12 dB over its own floor, so it gives no note.
//   2. Attacks: a band whose level, within its window plus 5 ms, rises by its threshold (pluck 9 dB,
//      body 7 dB, whole 5 dB) over the lowest level of the 25 ms before. The attack begins on the
//      first frame a quarter of the way up that rise (in dB); bands agreeing within 25 ms are one
//      attack, placed at the earliest.
//   3. Legato changes: the pitch track, median-smoothed over three hops, is cut into runs that stay
//      within half a semitone for at least 30 ms; a run at another note after a run before it starts
//      a note where the new run begins (the end of a slide, a hammer-on or pull-off), unless an
//      attack lies within 35 ms of it. A weaker rise (3 dB) within that distance places it instead.
//   4. Every start must lead to a note over the gate within 30 ms, with a pitch: at least two
//      pitched hops in its first 100 ms (hops under the gate have no pitch). Starts closer than
//      40 ms to the one before are dropped.
//   5. A note ends at the next start, or where its whole-band level has fallen 30 dB under its peak
//      or under the gate. Its key is the median pitch of its first 150 ms; its level the peak of the
//      whole-band level over its first 100 ms, in dB of full-scale mean square.
//
// Memory: about 20 bytes per millisecond of input (a few tens of MB for an hour); nothing of the
// signal itself is kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace stavel::notes {

struct FoundNote {
    uint64_t start_frame = 0; // the first frame of the attack, in input frames
    uint64_t end_frame = 0;   // past the last frame; never beyond the next note's start
    uint8_t key = 0;          // MIDI note number (69 = A 440 Hz)
    float level_db = 0.0f;    // peak level of the first 100 ms, dB of full-scale mean square
};

class NoteFinder {
public:
    // The sample rate must be at least 8 kHz. Allocates.
    explicit NoteFinder(double sample_rate);
    ~NoteFinder();
    NoteFinder(const NoteFinder&) = delete;
    NoteFinder& operator=(const NoteFinder&) = delete;

    // The next frames of the mono signal (the mean of the channels). Non-finite samples count as 0.
    void add(std::span<const float> mono);

    // The notes of everything added, in time order, not overlapping.
    std::vector<FoundNote> finish() const;

    uint64_t frames() const { return frames_; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
        float process(float x);
    };
    void end_frame();
    void estimate_pitch_now();
    void add_spectral(float decimated);

    double rate_;
    uint32_t decimation_;
    double analysis_rate_;
    uint32_t ms_frame_; // input samples per 1 ms frame
    uint32_t hop_ms_ = 5;

    Biquad pluck_hp_, anti_alias_[2], body_hp_;
    uint64_t frames_ = 0;
    uint32_t in_frame_ = 0, phase_ = 0;
    double pluck_sum_ = 0, body_sum_ = 0, whole_sum_ = 0;
    uint32_t decimated_in_frame_ = 0;

    // Per 1 ms frame: mean squares.
    std::vector<float> pluck_, body_, whole_;
    // Per 5 ms hop: pitch as a fractional MIDI key (negative: none), and the input frame of the
    // window's centre.
    std::vector<float> pitch_;
    std::vector<uint64_t> pitch_centre_;

    std::vector<float> ring_; // decimated signal, the last window's worth, in time order after the write
    std::size_t ring_pos_ = 0;
    uint64_t decimated_count_ = 0;
    std::vector<float> window_, lag_table_;

    // Spectral flux of the decimated signal, per spectral hop.
    struct Spectrum;
    std::unique_ptr<Spectrum> spectrum_;
    std::vector<float> flux_;
};

// Convenience: the whole signal at once.
std::vector<FoundNote> find_notes(std::span<const float> mono, double sample_rate);

} // namespace stavel::notes
