#pragma once
// Drives a PitchTracker sample by sample and records where notes begin, counting samples from
// the tracker's construction (its own sample clock).

#include <cstdint>
#include <vector>

#include "dsp/tracker.h"

namespace dsp::test::fixtures {

struct NoteStart {
    uint64_t sample;
    float note;
};

class Harness {
public:
    explicit Harness(float sample_rate_hz, float gate_db = -42.0f, dsp::Source source = dsp::Source::Audio)
        : tracker(dsp::PitchTracker::create(sample_rate_hz, dsp::TrackerConfig{})) {
        tracker.set_settings(gate_db, source);
    }

    void feed(const std::vector<float>& input) {
        for (float x : input) step(x);
    }
    void feed_silence(uint64_t samples) {
        for (uint64_t i = 0; i < samples; ++i) step(0.0f);
    }
    // Processes silence until the clock reaches `sample` (exclusive).
    void run_to(uint64_t sample) {
        while (clock < sample) step(0.0f);
    }
    void step(float x) {
        if (tracker.process(x)) starts.push_back({clock, tracker.note()});
        states.push_back(tracker.state());
        ++clock;
    }
    bool visited(dsp::NoteState s, uint64_t from = 0) const {
        for (uint64_t i = from; i < states.size(); ++i)
            if (states[i] == s) return true;
        return false;
    }

    dsp::PitchTracker tracker;
    uint64_t clock = 0;
    std::vector<NoteStart> starts;
    std::vector<dsp::NoteState> states; // state after each sample
};

} // namespace dsp::test::fixtures
