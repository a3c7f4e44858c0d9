/*
 * Turns one VST 3 process call into one or more CLAP process calls. Parameter points and notes are
 * copied into preallocated slots and sorted by time, then the block is cut into pieces at
 * parameter points and at the prepared maximum length. run_piece hands each piece its own events,
 * audio pointers and transport, with next_event carrying the position in the sorted list from
 * piece to piece. prepare must run first, since it sets the slot capacity and the piece length.
 * The slots, order and audio pointers are rebuilt on each call.
 */
#include "process_bridge.h"

#include <algorithm>
#include <cmath>

#include "framework/param.h"
#include "parameters.h"
#include "transport.h"

namespace stavel_vst3 {

using namespace vst3;

namespace {

// A borrowed list of event pointers; run_piece keeps it on its stack, so it is valid only during
// the process call it is passed to.
struct EventView {
    const clap::EventHeader* const* events;
    uint32_t count;
};

uint32_t CLAP_ABI_CALL view_size(const clap::InputEvents* list) {
    return static_cast<const EventView*>(list->ctx)->count;
}

const clap::EventHeader* CLAP_ABI_CALL view_get(const clap::InputEvents* list, uint32_t index) {
    const auto* view = static_cast<const EventView*>(list->ctx);
    return index < view->count ? view->events[index] : nullptr;
}

// However many events, queues or points a host claims, one block looks at no more than these.
constexpr int32 most_host_entries = 16384;

// In a block of 512 frames, offset 600 becomes 511 and a negative one becomes 0. The test for zero
// frames keeps frames - 1 from wrapping around.
uint32_t clamp_offset(int32 offset, uint32_t frames) {
    if (offset <= 0 || frames == 0) return 0;
    return std::min(uint32_t(offset), frames - 1);
}

// The host's channel pointers for the bus the framework processes, or none when unusable.
bool bus_channels(const AudioBusBuffers* buses, int32 count, uint32_t want, float** out) {
    // A bus with more channels than wanted is accepted and its first ones are used. On failure out
    // may be partly filled, so callers go by the result.
    if (!buses || count < 1 || buses[0].numChannels < int32(want) || !buses[0].channelBuffers32) return false;
    for (uint32_t c = 0; c < want; ++c) {
        if (!buses[0].channelBuffers32[c]) return false;
        out[c] = buses[0].channelBuffers32[c];
    }
    return true;
}

bool is_silent(const float* samples, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
        if (samples[i] != 0.0f) return false;
    }
    return true;
}

} // namespace

// Allocates everything the event path needs, so processing does not grow these vectors. The
// minimum of one frame guarantees that the loop in process moves forward.
void ProcessBridge::prepare(double sample_rate, uint32_t max_frames) {
    sample_rate_ = sample_rate;
    max_frames_ = std::max<uint32_t>(1, max_frames);
    slots_.resize(event_capacity);
    order_.resize(event_capacity);
    piece_events_.resize(event_capacity);
}

// Outputs without inputs: the plug-in hears silence there, as the .clap does.
void ProcessBridge::find_audio(const ProcessData& data, uint32_t channels) {
    audio_ = {};
    audio_.channels = channels;
    // Blocks are limited to two channels because run_piece has room for two pointers. Input counts
    // only when there is output, so has_in implies has_out.
    audio_.has_out = channels <= 2 && bus_channels(data.outputs, data.numOutputs, channels, audio_.out);
    audio_.has_in = audio_.has_out && bus_channels(data.inputs, data.numInputs, channels, audio_.in);
}

// A host may skip what follows a silent channel; the flags say which output channels are.
void ProcessBridge::mark_silent_outputs(ProcessData& data, uint32_t frames) const {
    AudioBusBuffers& bus = data.outputs[0];
    // Bit c stands for channel c: with only the second channel silent the flags are 2, with both
    // silent 3. Flags the host left in the field are cleared first.
    bus.silenceFlags = 0;
    for (uint32_t c = 0; c < audio_.channels; ++c) {
        if (is_silent(audio_.out[c], frames)) bus.silenceFlags |= uint64_t(1) << c;
    }
}

void ProcessBridge::add(const Slot& slot, uint32_t time) {
    if (used_ >= slots_.size()) return; // full: the rest of this block's events are dropped
    slots_[used_] = slot;
    // Sorting moves only these small time and slot pairs; the events stay where they are.
    order_[used_] = {time, used_};
    ++used_;
}

// Does nothing for a plug-in without a note input. Events on other buses, of other types or with a
// pitch outside 0 to 127 are skipped, while channel and velocity are forced into range.
void ProcessBridge::gather_notes(IEventList* events, uint32_t frames, const clapfw::PluginInstance& instance) {
    if (!events || !instance.definition().note_input_name) return;
    const int32 count = std::min(events->getEventCount(), most_host_entries);
    for (int32 i = 0; i < count && used_ < slots_.size(); ++i) {
        Event e{};
        if (events->getEvent(i, e) != kResultOk || e.busIndex != 0) continue;
        const bool on = e.type == Event::kNoteOnEvent, off = e.type == Event::kNoteOffEvent;
        if (!on && !off) continue;
        const int16 pitch = on ? e.noteOn.pitch : e.noteOff.pitch;
        const float velocity = on ? e.noteOn.velocity : e.noteOff.velocity;
        if (pitch < 0 || pitch > 127) continue;
        Slot slot{};
        slot.note.header = {sizeof(clap::NoteEvent), 0, clap::core_event_space,
                            uint16_t(on ? clap::event_note_on : clap::event_note_off), 0};
        slot.note.note_id = on ? e.noteOn.noteId : e.noteOff.noteId;
        slot.note.port_index = 0;
        slot.note.channel = std::clamp<int16>(on ? e.noteOn.channel : e.noteOff.channel, 0, 15);
        slot.note.key = pitch;
        // The finite test comes first because clamping would let NaN through.
        slot.note.velocity = std::isfinite(velocity) ? std::clamp(double(velocity), 0.0, 1.0) : 0.0;
        add(slot, clamp_offset(e.sampleOffset, frames));
    }
}

void ProcessBridge::gather_params(IParameterChanges* changes, uint32_t frames, clapfw::PluginInstance& instance) {
    if (!changes) return;
    const int32 queues = std::min(changes->getParameterCount(), most_host_entries);
    for (int32 q = 0; q < queues && used_ < slots_.size(); ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const clapfw::Param* param = instance.params().find_by_host_id(queue->getParameterId());
        if (!param) continue;
        const int32 points = std::min(queue->getPointCount(), most_host_entries);
        for (int32 p = 0; p < points && used_ < slots_.size(); ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            // Non-finite values are dropped here, as host_value relies on its callers to do.
            if (queue->getPoint(p, offset, value) != kResultOk || !std::isfinite(value)) continue;
            Slot slot{};
            slot.param.header = {sizeof(clap::ParamValueEvent), 0, clap::core_event_space, clap::event_param_value, 0};
            slot.param.param_id = param->host_id();
            // In CLAP, -1 in these fields is a wildcard: the change applies to the whole
            // parameter, not to a single note, port, channel or key.
            slot.param.note_id = -1;
            slot.param.port_index = slot.param.channel = slot.param.key = -1;
            slot.param.value = Parameters::host_value(*param, value);
            add(slot, clamp_offset(offset, frames));
        }
    }
}

void ProcessBridge::sort_by_time() {
    // std::sort does not keep the order of equal elements, so the slot number breaks ties. At the
    // same time, events keep the order in which they were gathered.
    std::sort(order_.begin(), order_.begin() + used_,
              [](const Timed& a, const Timed& b) { return a.time != b.time ? a.time < b.time : a.slot < b.slot; });
}

// Without a context transport_ keeps its old content, so it may be used only when this returned
// true.
bool ProcessBridge::read_transport(const ProcessContext* context) {
    if (!context) return false;
    transport_ = transport_from(*context, sample_rate_);
    return true;
}

// Where the piece that starts at `start` ends: at the next parameter point after its start, while
// splits are left, else at `end`.
uint32_t ProcessBridge::next_split(uint32_t start, uint32_t end, uint32_t next_event, uint32_t& splits) const {
    // For a block of 512 frames with points at 0, 100 and 300, the pieces are 0 to 100, 100 to 300
    // and 300 to 512. The point at 0 causes no cut because it already lies at the start of its
    // piece. Notes cause none either; they keep an offset inside the piece. The early exit at end
    // relies on the sorted order.
    for (uint32_t i = next_event; i < used_; ++i) {
        const uint32_t time = order_[i].time;
        if (time >= end) break;
        if (time <= start || slots_[order_[i].slot].header.type != clap::event_param_value) continue;
        // The count runs over the whole block. Once it is used up, later points are delivered with
        // their offset inside longer pieces.
        if (splits >= most_splits) break;
        ++splits;
        return time;
    }
    return end;
}

// Delivers the events that fall before the end of this piece and advances next_event past them, so
// that each goes to one piece only. Pieces must therefore be run in ascending order.
void ProcessBridge::run_piece(clapfw::PluginInstance& instance, uint32_t start, uint32_t frames, uint32_t& next_event) {
    uint32_t count = 0;
    const uint32_t limit = frames == 0 ? UINT32_MAX : start + frames; // an empty block takes them all
    for (; next_event < used_ && order_[next_event].time < limit; ++next_event) {
        Slot& slot = slots_[order_[next_event].slot];
        // Times become relative to the piece: an event at 300 in a piece starting at 256 gets time
        // 44.
        slot.header.time = order_[next_event].time > start ? order_[next_event].time - start : 0;
        piece_events_[count++] = &slot.header;
    }
    EventView view{piece_events_.data(), count};
    const clap::InputEvents in{&view, view_size, view_get};

    const uint32_t channels = audio_.channels;
    const bool has_out = audio_.has_out, has_in = audio_.has_in;
    float* in_ptrs[2] = {};
    float* out_ptrs[2] = {};
    for (uint32_t c = 0; c < channels && has_out; ++c) {
        out_ptrs[c] = audio_.out[c] + start;
        // With no input the output is cleared before the plug-in runs, and the process call below
        // reports no input buffer.
        if (has_in) in_ptrs[c] = audio_.in[c] + start;
        else std::fill(out_ptrs[c], out_ptrs[c] + frames, 0.0f);
    }
    clap::AudioBuffer input{in_ptrs, nullptr, channels, 0, 0};
    clap::AudioBuffer output{out_ptrs, nullptr, channels, 0, 0};

    clap::TransportEvent transport = transport_;
    // Works on a copy, so each piece is advanced from the start of the block and the steps do not
    // accumulate.
    if (has_transport_) advance_transport(transport, start, sample_rate_);
    clap::Process process{};
    // In CLAP, -1 says that no steady time is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.transport = has_transport_ ? &transport : nullptr;
    process.audio_inputs = has_in ? &input : nullptr;
    process.audio_outputs = has_out ? &output : nullptr;
    process.audio_inputs_count = has_in ? 1 : 0;
    process.audio_outputs_count = has_out ? 1 : 0;
    process.in_events = &in;
    process.out_events = nullptr;
    instance.process(&process);
}

tresult ProcessBridge::process(clapfw::PluginInstance& instance, ProcessData& data) {
    if (data.symbolicSampleSize != kSample32) return kResultFalse;
    const uint32_t frames = data.numSamples > 0 ? uint32_t(data.numSamples) : 0;
    used_ = 0;
    // Parameters are gathered before notes and so get lower slot numbers: at equal times a note
    // meets the new value. They also have first claim on the slots.
    gather_params(data.inputParameterChanges, frames, instance);
    gather_notes(data.inputEvents, frames, instance);
    sort_by_time();
    has_transport_ = read_transport(data.processContext);

    uint32_t next_event = 0, splits = 0;
    find_audio(data, instance.definition().port_configs[instance.port_config_index()].channels);
    // A call without audio to process only takes its changes: however many frames it claims,
    // there is nothing to run the engine over.
    if (frames == 0 || !audio_.has_out) {
        run_piece(instance, 0, 0, next_event);
        return kResultOk;
    }
    for (uint32_t start = 0; start < frames;) {
        // With 1000 frames, a maximum of 512 and no parameter points, the pieces are 0 to 512 and
        // 512 to 1000. The end lies beyond start each time, since a split must come after it.
        const uint32_t end = next_split(start, std::min(frames, start + max_frames_), next_event, splits);
        run_piece(instance, start, end - start, next_event);
        start = end;
    }
    // Runs after the last piece because it scans the whole block; has_out has already shown that
    // outputs[0] and its channels exist.
    mark_silent_outputs(data, frames);
    return kResultOk;
}

} // namespace stavel_vst3
