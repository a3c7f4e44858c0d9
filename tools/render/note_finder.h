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
//   - the spectral flux every 5.3 ms: spectra of the signal decimated to about 6 kHz (Hann window
//     of 43 ms, aubio's FFT); per bin, the rise in dB above the loudest of the bin and its two
//     neighbours over the 11..27 ms before (so the flicker of a low note's period and vibrato add
//     nothing), averaged over the bins; levels floored 60 dB under a slow peak follower;
//   - a pitch track every 5 ms: YIN (the tracker's own estimate) on the decimated signal,
//     35..420 Hz, over a window two longest periods long;
//   - the change over a period in 1 ms frames: the energy of the decimated signal minus itself one
//     period earlier (the period of the latest pitch estimate, at its nearest whole lag or either
//     neighbour, the least of the three), beside the energy of both. A ringing note repeats itself
//     period after period; a new pluck starts the vibration afresh.
// When the file is complete:
//   1. Noise floor and loud level of the whole band are its 5th and 97th percentiles; a file whose
//      level stays within 10 dB has no notes. A note must reach the gate: 12 dB over the floor, at
//      most 30 dB under the loud level and over -70 dBFS. Steady noise or hum never rises 12 dB over
//      its own floor, so it gives no note.
//   2. Attacks are peaks of the flux: the highest within ±11 ms, and 0.1 dB over 1.5 times its mean
//      over ±107 ms. A peak sees a new sound a little before it begins; it is placed at the start of
//      a rise of an envelope within 20 ms before to 12 ms after it (a rise: the pluck band 6 dB,
//      body 5 dB or whole 3 dB over the highest level of the 30 ms before, within the band's window
//      plus 5 ms; placed a quarter of the way up in dB, then back down the rise for up to 40 ms),
//      else 6 ms after the peak; with no rise there, a peak where the pitch glides (every hop from
//      20 ms before to 5 ms after pitched, each moving the same way by 0.05..1.5 semitones, 0.4 in
//      all) is a bend or slide of the sounding note and no attack. A weaker peak within 70 ms after
//      an attack is that note developing
//      (a filter opening, a second transient of a sample) and no attack, unless the level died away
//      in between: over its first 30 ms it rises 20 dB over the lowest level since the attack (a
//      note released and a new one begun). An attack must reach
//      within 28 dB of the loudest level of the 1.5 s around it, so the flux of a decaying tail or
//      of string noise in a quiet passage gives no note, unless its level rises out of quiet: over
//      its first 30 ms, 20 dB over the lowest level of the 30 ms before it (a ghost note after a
//      rest; a tail or string noise never rises so far). A re-attack at the same pitch and a ghost
//      note under a ringing note hardly raise the level, but change the spectrum: the flux sees them.
//   3. Legato changes: the pitch track, median-smoothed over three hops, is cut into runs that stay
//      within half a semitone for at least 30 ms (a run under 60 ms whose pitch drifts by 0.4
//      semitone is part of a slide, not a note). A run at another note after a run before it starts
//      a note, unless an attack lies from 100 ms before to 35 ms after where the new run has
//      settled (a plucked note's pitch settles late): the first of two hops within 0.12 semitone of
//      its mean, at most 8 hops in (a chorus or vibrato keeps the pitch wandering by a tenth of a
//      semitone). The end of a slide begins there: the pitch on the way between the notes (0.3
//      semitone clear of both) for 6 hops, more than 8 hops without a pitch between the runs, or a
//      track that passes from the old run into the new one only through pitches on the way. Any
//      other change (a hammer-on or pull-off, or a new note fading in over the old one's release,
//      which YIN reads for a few hops as neither note and settles on only once the old has died
//      away) begins half a hop after the last hop of the old run, at most where the new run has
//      settled. A weaker rise (2 dB) within 35 ms before to 15 ms after that place places it instead. A change by 12 or 24
//      semitones (±0.6) is YIN's octave error and starts nothing, unless two hops or more read
//      pitches on the way (a slide by an octave). Between the runs of a slide (two
//      hops or more on the way from one note to the other, or more than 8 hops without a pitch)
//      flux attacks not placed at a rise of the level are the glide and are dropped.
//   4. Cuts: a re-pluck or ghost note at the key still ringing that a sampler plays by releasing
//      the ringing note. The level falls and then holds, with hardly a new transient or change
//      of spectrum. Cuts are looked for in the whole-band level and again in the same band's mean
//      square over 32 ms, longer than the lowest note's period (the 16 ms level of a note under
//      45 Hz flickers by several dB with every period); one found only in the second, 110 ms or
//      more from every cut of the first, is added. The level holds within 4.5 dB for 30 ms, falls
//      8 dB within 60 ms to
//      at most 30 dB under (and over the gate), and settles within 110 ms: 20 ms in which it
//      falls no more than 1 dB and rises no more than 3 dB (a rise is a new attack). The note
//      begins where the level has fallen 1 dB under the steady level. A cut within 80 ms after
//      another start is that note's own decay; one with a start before it has settled is a
//      note ending into the next.
//      A synth replays the key instead: the old voice released as the new one fades in, the level
//      dips under both. A fall as above that, instead of holding, rises 8 dB out of its lowest
//      after at least 10 ms and within 60 ms of the fall's beginning, over the gate and at most
//      3 dB over the level before (louder is an attack), is such a dip. The note begins where the
//      fall does (the new voice fading in under the released one), or, where the level leaps out of
//      the dip (8 dB within 3 ms of its lowest), there: a new voice begun after the old one died
//      away. It need not reach within 28 dB of the loudest around it (its voice is the
//      ringing note's), and an attack in the dip too quiet to stand out alone is its new voice's
//      rise found late: the note begins at the dip instead.
//   5. Restarts: a re-pluck at the key still ringing, as a sampler replays it at about the same
//      level, changes neither level nor spectrum much, but the waveform stops repeating itself. The
//      change over the last period relative to the energy holds at most 0.06 for 20 ms at one
//      period, then reaches 0.12 within 12 ms, over the gate; over the 10..40 ms after, the level
//      comes back to within 6 dB of where it was (a note fading into its release changes too, but
//      fades); and within 60 ms the waveform repeats itself again (at most 0.06) at the same period,
//      or half or twice it, within 3% (a slide or a new key keeps changing). A restart begins where
//      the change first leaves 0.06. An attack within 15 ms of one is a note, even too quiet to
//      stand out from its neighbours; a restart with no other start from 30 ms before to 50 ms
//      after it (a start just after is the attack whose finger noise this was) is a note itself.
//   6. Every start must lead to a note over the gate within 30 ms, with a pitch: at least two
//      pitched hops in its first 100 ms (hops under the gate have no pitch). Starts closer than
//      40 ms to the one before are dropped, unless the one before led only to a sound 20 dB or more
//      under this one's first 30 ms (the finger or pick noise of its attack), or was a flux attack
//      at no rise of the level while this one is at a rise (the sounding note stopped or released
//      just before the next is plucked): then this one replaces it.
//   7. A note ends at the next start, or where its whole-band level has fallen 30 dB under its peak
//      or under the gate. Its key is the median pitch of its first 150 ms; its level the peak of the
//      whole-band level over its first 100 ms, in dB of full-scale mean square.
//
// Memory: about 26 bytes per millisecond of input (about 95 MB for an hour), about three times that
// while finish() runs; nothing of the signal itself is kept.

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
    void add_decimated(float low);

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
    // Per 1 ms frame: how far the decimated signal departs from itself one period earlier (the
    // period of the latest pitch), and its energy, both summed over the frame's samples; the
    // period in decimated samples (0: no pitch, nothing summed).
    std::vector<float> period_change_, period_energy_;
    std::vector<uint16_t> period_lag_track_; // the period used, decimated samples (0: none)
    uint32_t period_lag_ = 0;
    double change_sum_[3] = {0, 0, 0}, energy_sum_ = 0;

    std::vector<float> ring_; // decimated signal, the last window's worth, in time order after the write
    std::size_t ring_pos_ = 0;
    uint64_t decimated_count_ = 0;
    std::vector<float> window_, lag_table_;

    // The spectral flux of the decimated signal, per spectral hop (aubio stays out of this header).
    struct Spectrum;
    std::unique_ptr<Spectrum> spectrum_;
    std::vector<float> flux_;
};

// Convenience: the whole signal at once.
std::vector<FoundNote> find_notes(std::span<const float> mono, double sample_rate);

} // namespace stavel::notes
