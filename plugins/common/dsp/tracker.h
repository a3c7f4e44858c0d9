#pragma once
// Note detector shared by the bass plug-ins: an onset gate and a YIN pitch estimate on a decimated
// copy of the signal (Audio source), or a last-note-priority stack of MIDI notes (Midi source).
// Every decision is reported a fixed `span()` samples after the audio or MIDI message behind it.
//
// Allocation: only `create` allocates. Everything else runs on the audio thread, allocation-free.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/cascade_run.h"
#include "dsp/difference_sums.h"
#include "dsp/note_states.h"
#include "dsp/onset_gate.h"
#include "dsp/tracker_events.h"
#include "dsp/yin.h"

namespace dsp {

enum class Source : uint8_t { Audio = 0, Midi = 1 };

struct TrackerConfig {
    float min_hz = 30.0f;             // lowest fundamental the estimator looks for
    float max_hz = 500.0f;            // highest fundamental
    float prefilter_hz = 1000.0f;     // low-pass pre-filter cut-off
    float analysis_rate_hz = 6000.0f; // wanted rate of the decimated analysis signal
};

class PitchTracker {
public:
    // Builds a tracker for `sample_rate_hz` (the caller has checked 8000..384000 Hz). The config
    // must hold finite, positive frequencies. Allocates the analysis buffers (zeroed).
    static PitchTracker create(float sample_rate_hz, const TrackerConfig& config);

    // Window span in input samples: every answer of `process` comes this late.
    uint64_t span() const;

    // Gate level in dBFS and the source of notes. A change of source forgets queued events and held
    // MIDI notes and returns to Idle; the gate itself keeps its state.
    void set_settings(float gate_db, Source source);
    // Clears filters, gate, analysis ring, queues and note state; the sample clock keeps running.
    void reset();

    // For a caller whose notes all come from MIDI and whose source stays Midi (an offline render
    // with the notes given up front): while the source is Midi, the pre-filter, the onset gate
    // and the analysis ring, which only audio notes read, stop, and only MIDI events are handled.
    // The answers stay the same. Should the source become Audio, it would hear them stale.
    void follow_midi_only() { midi_only_ = true; }
    // Queue a MIDI note at the current sample (numbers above 127 count as 127). Queued whatever
    // the source; they act only while the source is Midi.
    void note_on(uint8_t note);
    void note_off(uint8_t note);

    // One input sample; true when a new note begins on it.
    bool process(float x);
    // `count` samples, as `count` process calls: new_note[i] tells whether a note begins on x[i].
    // MIDI notes fall between calls.
    void process_block(const float* x, uint32_t count, bool* new_note);

    // `process_block` in two halves, for a caller with a recursion of its own to run beside the
    // pre-filter's: `filter_run` takes samples from..to-1 of a run of up to `max_filter_run`
    // samples through the pre-filter and the onset gate and calls beside(i) for each sample i in
    // the same loop, so that the recursions overlap (a run may be filtered in consecutive pieces
    // with different companions, starting at 0); `finish_run` then takes the remaining steps for
    // the run's samples. `Lowpass` runs the pre-filter's sections: `CascadeRun` beside other
    // recursions, `SerialCascadeRun` alone (see dsp/cascade_run.h).
    static constexpr uint32_t max_filter_run = 64;
    template <class Lowpass, class Beside>
    void filter_run(const float* x, uint32_t from, uint32_t to, Beside&& beside);
    void finish_run(uint32_t n, bool* new_note);

    // Derived quantities, exposed for tests and diagnostics.
    struct Derived {
        uint32_t decimation;  // D
        float analysis_rate;  // Fe
        uint32_t longest_lag; // L
        uint32_t window;      // N
        uint64_t span;        // N * D
        uint32_t hop;         // H
        float hop_ms;
        uint32_t hops_200ms, hops_80ms, hops_40ms, hops_20ms;
        float release;      // envelope release coefficient r
        uint64_t gate_hold; // input samples
    };
    const Derived& derived() const;

    // Diagnostics for tests: the note state and the held note number (with fraction).
    NoteState state() const { return notes_.state(); }
    float note() const { return notes_.note(); }

private:
    PitchTracker(float sample_rate_hz, const TrackerConfig& config, const Derived& derived);

    // `differences`: the window's difference function summed ahead, or null to sum it here.
    Detection analyse(DifferenceSource* differences);
    // Every step of `process` after the pre-filter and the gate, on the filtered sample and the
    // gate's change on it.
    bool after_gate(float y, OnsetGate::Change change);
    bool handle(const TrackerEvent& e);
    // Handles the events due on this sample; true when one started a note.
    bool handle_due_events();
    // `finish_run` while only MIDI notes are followed: the due events, nothing else.
    void finish_midi_run(uint32_t n, bool* new_note);
    bool midi_only() const { return midi_only_ && source_ == Source::Midi; }
    void queue(EventKind kind, uint8_t value);

    TrackerConfig config_;
    Derived d_;

    float gate_db_ = -42.0f;
    float silence_power_ = 0.0f; // mean square under which a hop is silent: (gate - 6 dB)^2
    Source source_ = Source::Audio;
    bool midi_only_ = false;

    // Fourth-order low-pass before the gate and the decimation.
    Biquad section1_, section2_;
    OnsetGate gate_;

    // Decimated ring of the last N filtered samples, and the analysis scratch.
    uint32_t decimation_count_ = 0;
    uint32_t hop_count_ = 0;
    uint32_t ring_pos_ = 0;     // next write, which is also the oldest sample
    std::vector<float> ring_;   // N
    std::vector<float> window_; // N, the ring in time order
    std::vector<float> lags_;   // L + 4, normalised differences
    DifferenceSums sums_;       // the difference function of the coming windows, summed ahead

    uint64_t clock_ = 0; // samples processed since construction
    EventQueue events_;
    HeldNotes held_;
    NoteStateMachine notes_;

    // The samples of the last filter_run: filtered, and where the gate changed.
    float run_filtered_[max_filter_run] = {};
    uint32_t run_change_at_[max_filter_run] = {};
    OnsetGate::Change run_change_kind_[max_filter_run] = {};
    uint32_t run_changes_ = 0;
};

template <class Lowpass, class Beside>
inline void PitchTracker::filter_run(const float* x, uint32_t from, uint32_t to, Beside&& beside) {
    if (from >= to) return;
    if (midi_only()) {
        for (uint32_t i = from; i < to; ++i) beside(i);
        return;
    }
    // The filter and gate states in registers over the run; the gate listens only to audio.
    const auto run = [&]<bool Gate>() {
        Lowpass lowpass(section1_, section2_);
        OnsetGate gate = gate_;
        uint32_t changes = from == 0 ? 0 : run_changes_;
        const auto filtered = [&](uint32_t i, float y) {
            run_filtered_[i] = y;
            if constexpr (Gate) {
                const OnsetGate::Change change = gate.process(y);
                if (change != OnsetGate::Change::None) {
                    run_change_at_[changes] = i;
                    run_change_kind_[changes++] = change;
                }
            }
            beside(i);
        };
        lowpass.start(x[from]);
        for (uint32_t i = from + 1; i < to; ++i) filtered(i - 1, lowpass.step(x[i]));
        filtered(to - 1, lowpass.finish());
        gate_ = gate;
        run_changes_ = changes;
    };
    if (source_ == Source::Audio) run.template operator()<true>();
    else run.template operator()<false>();
}

} // namespace dsp
