/*
 * Describes one block of audio: how many frames, where the channel buffers are, and the event
 * lists going in and out. Inputs are const and outputs are not, so results travel back through
 * audio_outputs and out_events.
 */
#pragma once
// The block handed to process().

#include "abi/events.h"

namespace clap {

struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};
static_assert(sizeof(AudioBuffer) == 32);
static_assert(offsetof(AudioBuffer, channel_count) == 16);
static_assert(offsetof(AudioBuffer, constant_mask) == 24);

struct Process {
    int64_t steady_time;
    uint32_t frames_count;
    const TransportEvent* transport; // may be null (free-running)
    const AudioBuffer* audio_inputs;
    AudioBuffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};
static_assert(sizeof(Process) == 64);
// frames_count ends at 12; 4 bytes of padding align the pointer.
static_assert(offsetof(Process, transport) == 16);
static_assert(offsetof(Process, audio_inputs_count) == 40);
static_assert(offsetof(Process, in_events) == 48);
static_assert(offsetof(Process, out_events) == 56);

} // namespace clap
