/*
 * Backs the event-list callbacks a plug-in sees with ordinary vectors. Each list's constructor
 * stores its own address in ctx, and the callbacks cast it back to reach the vectors. Input events
 * are copied whole into one block of 64-bit words, while output events are reduced to type,
 * parameter id and value. The builder functions return events with the header filled in, ready to
 * be added to an input list.
 */
#include "hosting/event_lists.h"

namespace clapfw::hosting {

namespace {

uint32_t CLAP_ABI_CALL input_size(const clap::InputEvents* list) {
    return static_cast<const InputEventList*>(list->ctx)->size();
}

} // namespace

// The callbacks find this object through the address in ctx, so the list has to stay where it was
// built while a plug-in uses it.
InputEventList::InputEventList() {
    events_.ctx = this;
    events_.size = input_size;
    events_.get = [](const clap::InputEvents* list, uint32_t index) -> const clap::EventHeader* {
        const auto* self = static_cast<const InputEventList*>(list->ctx);
        if (index >= self->offsets_.size()) return nullptr;
        return reinterpret_cast<const clap::EventHeader*>(self->storage_.data() + self->offsets_[index]);
    };
}

// Rounds the size up to whole 8-byte words so that the next event starts aligned: 20 bytes take
// (20 + 7) / 8 = 3 words. Offsets count words, not bytes. Growing the storage may move it, so a
// pointer obtained from get is good only until the next add or clear.
void InputEventList::add_bytes(const void* event, std::size_t size) {
    const std::size_t words = (size + 7) / 8;
    offsets_.push_back(storage_.size());
    storage_.resize(storage_.size() + words, 0);
    std::memcpy(storage_.data() + offsets_.back(), event, size);
}

void InputEventList::clear() {
    storage_.clear();
    offsets_.clear();
}

OutputEventList::OutputEventList() {
    events_.ctx = this;
    events_.try_push = [](const clap::OutputEvents* list, const clap::EventHeader* event) -> bool {
        auto* self = static_cast<OutputEventList*>(list->ctx);
        if (!event) return false;
        // Only these fields are copied, so the event need not outlive the call. A gesture keeps
        // value 0, and other event types keep both id 0 and value 0.
        Recorded r{event->type, 0, 0.0};
        if (event->type == clap::event_param_value)
            r = {event->type, reinterpret_cast<const clap::ParamValueEvent*>(event)->param_id,
                 reinterpret_cast<const clap::ParamValueEvent*>(event)->value};
        else if (event->type == clap::event_param_gesture_begin || event->type == clap::event_param_gesture_end)
            r.param_id = reinterpret_cast<const clap::ParamGestureEvent*>(event)->param_id;
        self->recorded_.push_back(r);
        return true;
    };
}

clap::NoteEvent note_event(uint16_t type, uint32_t time, int16_t key, double velocity, int16_t channel) {
    clap::NoteEvent e{};
    e.header = {sizeof(e), time, clap::core_event_space, type, 0};
    // In CLAP, -1 means that no note id is given, so the note is identified by port, channel and
    // key.
    e.note_id = -1;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return e;
}

clap::ParamValueEvent param_value_event(uint32_t time, uint32_t param_id, double value) {
    clap::ParamValueEvent e{};
    e.header = {sizeof(e), time, clap::core_event_space, clap::event_param_value, 0};
    e.param_id = param_id;
    e.note_id = -1;
    // With -1 in all the note fields, the change addresses the parameter as a whole and not one
    // voice.
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

clap::ParamModEvent param_mod_event(uint32_t time, uint32_t param_id, double amount) {
    clap::ParamModEvent e{};
    e.header = {sizeof(e), time, clap::core_event_space, clap::event_param_mod, 0};
    e.param_id = param_id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.amount = amount;
    return e;
}

clap::MidiEvent midi_event(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    clap::MidiEvent e{};
    e.header = {sizeof(e), time, clap::core_event_space, clap::event_midi, 0};
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

clap::TransportEvent transport_event(uint32_t time, double tempo, bool playing, double beats) {
    clap::TransportEvent e{};
    e.header = {sizeof(e), time, clap::core_event_space, clap::event_transport, 0};
    // The beats position is flagged as present whether or not the transport is playing; playing
    // only adds its own flag.
    e.flags =
        clap::transport_has_tempo | clap::transport_has_beats_timeline | (playing ? clap::transport_is_playing : 0u);
    e.tempo = tempo;
    // Positions are fixed-point, the real number times a factor. Seconds assume one tempo from the
    // song's start: 8 beats at 120 give 8 * 60 / 120 = 4 seconds.
    e.song_pos_beats = static_cast<clap::BeatTime>(beats * double(clap::beattime_factor));
    e.song_pos_seconds = static_cast<clap::SecTime>(beats * 60.0 / tempo * double(clap::sectime_factor));
    return e;
}

} // namespace clapfw::hosting
