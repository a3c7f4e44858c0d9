#include "dsp/note_states.h"

#include <cmath>

namespace dsp {
namespace {

// A detection within this many semitones of the held note is the same note.
constexpr float same_note_semitones = 0.7f;
// Candidate detections must stay within this spread to keep counting.
constexpr float candidate_spread_semitones = 0.5f;
// The held note follows the smoothed pitch in steps of at least this much.
constexpr float drift_step_semitones = 0.25f;
constexpr float smoothing = 0.2f;

} // namespace

bool NoteStateMachine::start(float note) {
    note_ = note;
    smoothed_ = note;
    candidate_ = {};
    state_ = NoteState::Tracking;
    return true;
}

void NoteStateMachine::go_idle() {
    candidate_ = {};
    silent_hops_ = 0;
    state_ = NoteState::Idle;
}

bool NoteStateMachine::gate_opened(Detection d) {
    silent_hops_ = 0;
    if (d.kind == Detection::Kind::Pitched) return start(d.note);
    state_ = NoteState::Unsure;
    return false;
}

void NoteStateMachine::gate_closed() { go_idle(); }

bool NoteStateMachine::hop(Detection d) {
    switch (state_) {
    case NoteState::Idle: return false;
    case NoteState::Tracking: return hop_while_tracking(d);
    case NoteState::Unsure:
    case NoteState::Pending:
        if (d.kind == Detection::Kind::Silent) return false;
        silent_hops_ = 0;
        if (d.kind == Detection::Kind::Pitched) return start(d.note);
        state_ = NoteState::Unsure;
        return false;
    }
    return false;
}

bool NoteStateMachine::hop_while_tracking(Detection d) {
    if (d.kind == Detection::Kind::Silent) {
        if (++silent_hops_ >= hops_.hops_20ms) {
            silent_hops_ = 0;
            candidate_ = {};
            state_ = NoteState::Pending;
        }
        return false;
    }
    silent_hops_ = 0;
    if (d.kind == Detection::Kind::Unpitched) return false;

    const float v = d.note;
    const float diff = v - note_;
    if (std::fabs(diff) < same_note_semitones) {
        candidate_ = {};
        smoothed_ += (v - smoothed_) * smoothing;
        if (std::fabs(smoothed_ - note_) >= drift_step_semitones) note_ = smoothed_;
        return false;
    }

    // A possible new note. Octave-like jumps must persist longer: an octave is the estimator's
    // typical mistake, most of all upward (a strong second harmonic).
    const float octaves = std::round(diff / 12.0f);
    const bool octave_like = octaves != 0.0f && std::fabs(diff - 12.0f * octaves) < same_note_semitones;
    add_to_candidate(v);
    const uint32_t needed = octave_like ? (octaves > 0.0f ? hops_.hops_200ms : hops_.hops_80ms) : hops_.hops_40ms;
    if (candidate_.count >= needed) return start(candidate_.mean);
    return false;
}

void NoteStateMachine::add_to_candidate(float v) {
    Candidate& c = candidate_;
    if (c.exists) {
        const float lowest = std::fmin(c.lowest, v);
        const float highest = std::fmax(c.highest, v);
        if (highest - lowest < candidate_spread_semitones) {
            c.lowest = lowest;
            c.highest = highest;
            ++c.count;
            c.mean += (v - c.mean) / static_cast<float>(c.count);
            return;
        }
    }
    c = {true, v, v, v, 1};
}

} // namespace dsp
