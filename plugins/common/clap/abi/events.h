/*
 * Lays out in memory the events that host and plug-in exchange. Each event starts with an
 * EventHeader, so a reader looks at space_id and type first and only then casts the pointer to the
 * full struct. InputEvents is read by index, while OutputEvents is filled one event at a time. The
 * assertions stop the build if a size or offset drifts from the binary interface; the offsets
 * around pointers assume 64-bit targets.
 */
#pragma once
// Events carried in and out of process() and params.flush().

#include "abi/types.h"

namespace clap {

inline constexpr uint16_t core_event_space = 0;

// Type numbers have these meanings only when the header's space_id is core_event_space.
enum EventType : uint16_t {
    event_note_on = 0,
    event_note_off = 1,
    event_note_choke = 2,
    event_note_end = 3,
    event_note_expression = 4,
    event_param_value = 5,
    event_param_mod = 6,
    event_param_gesture_begin = 7,
    event_param_gesture_end = 8,
    event_transport = 9,
    event_midi = 10,
    event_midi_sysex = 11,
    event_midi2 = 12,
};

struct EventHeader {
    uint32_t size; // whole event, header included
    uint32_t time; // sample offset within the block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};
static_assert(sizeof(EventHeader) == 16);
static_assert(offsetof(EventHeader, space_id) == 8);
static_assert(offsetof(EventHeader, flags) == 12);

// Note events: -1 in note_id, port_index, channel or key is a wildcard.
struct NoteEvent {
    EventHeader header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
};
static_assert(sizeof(NoteEvent) == 40);
static_assert(offsetof(NoteEvent, key) == 24);
// key ends at byte 26, but a double needs 8-byte alignment, so velocity starts at 32.
static_assert(offsetof(NoteEvent, velocity) == 32);

struct ParamValueEvent {
    EventHeader header;
    Id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};
static_assert(sizeof(ParamValueEvent) == 56);
// param_id ends at byte 20; four bytes of padding bring the pointer to 24.
static_assert(offsetof(ParamValueEvent, cookie) == 24);
static_assert(offsetof(ParamValueEvent, key) == 40);
static_assert(offsetof(ParamValueEvent, value) == 48);

struct ParamModEvent {
    EventHeader header;
    Id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
};
static_assert(sizeof(ParamModEvent) == 56);
static_assert(offsetof(ParamModEvent, amount) == 48);

struct ParamGestureEvent {
    EventHeader header;
    Id param_id;
};
// With no 8-byte member there is no padding at the end, so an array of these would not keep events
// 8-byte aligned.
static_assert(sizeof(ParamGestureEvent) == 20);

// The "has" bits say which fields of TransportEvent hold valid data; the others describe the state
// of the transport.
enum TransportFlags : uint32_t {
    transport_has_tempo = 1u << 0,
    transport_has_beats_timeline = 1u << 1,
    transport_has_seconds_timeline = 1u << 2,
    transport_has_time_signature = 1u << 3,
    transport_is_playing = 1u << 4,
    transport_is_recording = 1u << 5,
    transport_is_loop_active = 1u << 6,
    transport_is_within_pre_roll = 1u << 7,
};

struct TransportEvent {
    EventHeader header;
    uint32_t flags;
    BeatTime song_pos_beats;
    SecTime song_pos_seconds;
    double tempo;
    double tempo_inc;
    BeatTime loop_start_beats;
    BeatTime loop_end_beats;
    SecTime loop_start_seconds;
    SecTime loop_end_seconds;
    BeatTime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};
static_assert(sizeof(TransportEvent) == 104);
static_assert(offsetof(TransportEvent, song_pos_beats) == 24);
static_assert(offsetof(TransportEvent, tempo) == 40);
static_assert(offsetof(TransportEvent, bar_start) == 88);
static_assert(offsetof(TransportEvent, tsig_denom) == 102);

struct MidiEvent {
    EventHeader header;
    uint16_t port_index;
    uint8_t data[3];
};
// The fields end at byte 21, rounded up to 24 by the header's 4-byte alignment.
static_assert(sizeof(MidiEvent) == 24);
static_assert(offsetof(MidiEvent, data) == 18);

// Both callbacks receive the list itself and reach the owner's data through ctx. Valid indexes run
// from 0 to size() - 1.
struct InputEvents {
    void* ctx;
    uint32_t(CLAP_ABI_CALL* size)(const InputEvents*);
    const EventHeader*(CLAP_ABI_CALL* get)(const InputEvents*, uint32_t index);
};
static_assert(sizeof(InputEvents) == 24);

struct OutputEvents {
    void* ctx;
    // Returns false when the event could not be queued, so the caller must not assume it arrived.
    bool(CLAP_ABI_CALL* try_push)(const OutputEvents*, const EventHeader* event);
};
static_assert(sizeof(OutputEvents) == 16);

} // namespace clap
