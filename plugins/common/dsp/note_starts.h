#pragma once
// Finds where the notes of a bass signal begin, as the signal streams in, each start placed on
// the note's first sample (its attack, not where it is recognised) and reported within a bounded
// lookahead: a start is reported at most `lookahead()` samples after its first sample arrived.
//
// Allocation: only `create` allocates. Everything else runs on the audio thread, allocation-,
// lock- and system-call-free, with work per sample bounded.

#include <cstdint>
#include <memory>

namespace dsp {

class NoteStarts {
public:
    // `sample_rate_hz`: 8000..384000 Hz (checked by the caller). `lookahead_samples`: the latest a
    // start may be reported after its first sample; the finder uses up to that much (less when it
    // needs less). Allocates.
    static NoteStarts create(float sample_rate_hz, uint64_t lookahead_samples);

    NoteStarts(NoteStarts&&) noexcept;
    NoteStarts& operator=(NoteStarts&&) noexcept;
    ~NoteStarts();

    // Level gate in dBFS: a note must rise over it.
    void set_gate(float gate_db);

    // Forgets the signal heard; the next sample pushed is sample `next_sample`.
    void reset(uint64_t next_sample = 0);

    // The next `count` mono samples (finite; the caller has cleaned them).
    void push(const float* mono, uint32_t count);

    // The oldest start not yet taken, if any: its first sample, counted from `reset`. Starts come
    // in time order, at least 1 sample apart, never earlier than `pushed() - lookahead()`.
    bool take_start(uint64_t& first_sample);

    // Every start before this sample has been reported (the finder will report none earlier).
    uint64_t settled_until() const;

    uint64_t pushed() const;
    uint64_t lookahead() const;

private:
    struct State;
    explicit NoteStarts(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace dsp
