#pragma once
// Event lists a host hands to process() and params.flush(): an input list built from copies of
// events, and an output list that records what the plug-in pushes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "abi/events.h"

namespace clapfw::hosting {

class InputEventList {
public:
    InputEventList();
    // Copies the event (its header's size tells how many bytes). Keep events sorted by time.
    template <typename Event>
    void add(const Event& event) {
        add_bytes(&event, sizeof(Event));
    }
    void add_bytes(const void* event, std::size_t size);
    void clear();
    uint32_t size() const { return uint32_t(offsets_.size()); }
    const clap::InputEvents* clap_events() const { return &events_; }

private:
    std::vector<uint64_t> storage_; // 8-byte aligned copies
    std::vector<std::size_t> offsets_;
    clap::InputEvents events_{};
};

class OutputEventList {
public:
    OutputEventList();
    struct Recorded {
        uint16_t type;
        uint32_t param_id;
        double value;
    };
    const std::vector<Recorded>& events() const { return recorded_; }
    void clear() { recorded_.clear(); }
    const clap::OutputEvents* clap_events() const { return &events_; }

private:
    std::vector<Recorded> recorded_;
    clap::OutputEvents events_{};
};

// Builders for common events.
clap::NoteEvent note_event(uint16_t type, uint32_t time, int16_t key, double velocity = 1.0, int16_t channel = 0);
clap::ParamValueEvent param_value_event(uint32_t time, uint32_t param_id, double value);
clap::ParamModEvent param_mod_event(uint32_t time, uint32_t param_id, double amount);
clap::MidiEvent midi_event(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
// A transport with a tempo and, when playing, a beats position.
clap::TransportEvent transport_event(uint32_t time, double tempo, bool playing, double beats);

} // namespace clapfw::hosting
