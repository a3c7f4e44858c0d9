#pragma once
// The note decisions of the tracker: from onset-gate events and per-hop pitch detections (Audio
// source) or from the MIDI stack, when a new note begins. Pure logic on note numbers: no audio,
// no allocation, audio thread only.

#include <cstdint>

namespace dsp {

enum class NoteState : uint8_t {
    Idle,     // no note; no hop analysis runs
    Tracking, // a note is held and its pitch is known
    Unsure,   // the gate is open but no pitch is confirmed yet
    Pending,  // the held note ended on silent hops while the gate stayed open
};

// Outcome of one analysis of the window.
struct Detection {
    enum class Kind : uint8_t { Pitched, Unpitched, Silent };
    Kind kind;
    float note; // MIDI note number with its fraction; only for Pitched

    static Detection pitched(float note) { return {Kind::Pitched, note}; }
    static Detection unpitched() { return {Kind::Unpitched, 0.0f}; }
    static Detection silent() { return {Kind::Silent, 0.0f}; }
};

// How many agreeing hops confirm a change of note, and how many silent hops end one.
struct HopCounts {
    uint32_t hops_200ms; // octave-like jump upward (guards against octave errors of the estimator)
    uint32_t hops_80ms;  // octave-like jump downward
    uint32_t hops_40ms;  // any other jump
    uint32_t hops_20ms;  // silent hops that end a held note
};

class NoteStateMachine {
public:
    explicit NoteStateMachine(HopCounts hops) : hops_(hops) {}

    NoteState state() const { return state_; }
    // The held note (MIDI number with fraction); meaningful while Tracking.
    float note() const { return note_; }

    // Starts a note at `note`: Tracking, candidate cleared. Always reports a new note (true).
    bool start(float note);
    // Back to Idle, with the candidate and the silent-hop count cleared.
    void go_idle();

    // Each returns true when a new note begins.
    bool gate_opened(Detection d);
    void gate_closed();
    bool hop(Detection d);

private:
    struct Candidate {
        bool exists = false;
        float mean = 0.0f;
        float lowest = 0.0f;
        float highest = 0.0f;
        uint32_t count = 0;
    };

    bool hop_while_tracking(Detection d);
    void add_to_candidate(float v);

    HopCounts hops_;
    NoteState state_ = NoteState::Idle;
    float note_ = 0.0f;
    float smoothed_ = 0.0f;
    Candidate candidate_;
    uint32_t silent_hops_ = 0;
};

} // namespace dsp
