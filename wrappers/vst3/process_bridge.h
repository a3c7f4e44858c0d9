#pragma once
// One VST 3 process call as framework process calls: the host's note events and every point of
// its parameter queues become CLAP events in time order, the process context becomes a CLAP
// transport, and the block is split at parameter points so that each value starts at its sample
// (and into pieces no longer than the setup's largest block). Everything is sized at activation;
// a call allocates nothing, and what does not fit the fixed event store is dropped. [audio-thread]

#include <cstdint>
#include <vector>

#include "abi/events.h"
#include "abi/process.h"
#include "framework/plugin_instance.h"
#include "vst3/abi/all.h"

namespace stavel_vst3 {

class ProcessBridge {
public:
    static constexpr uint32_t event_capacity = 4096;
    static constexpr uint32_t most_splits = 64; // per host block; later points start with the last piece

    // [main-thread] Sizes the stores for blocks of up to `max_frames` at `sample_rate`.
    void prepare(double sample_rate, uint32_t max_frames);
    vst3::tresult process(clapfw::PluginInstance& instance, vst3::ProcessData& data);

private:
    union Slot {
        clap::EventHeader header;
        clap::NoteEvent note;
        clap::ParamValueEvent param;
    };
    struct Timed {
        uint32_t time;
        uint32_t slot; // also the arrival order, so that equal times keep it
    };
    // The host's buffers for the framework's bus, looked at once per call.
    struct Audio {
        uint32_t channels = 0;
        bool has_out = false, has_in = false;
        float* in[2] = {};
        float* out[2] = {};
    };

    void gather_notes(vst3::IEventList* events, uint32_t frames, const clapfw::PluginInstance& instance);
    void gather_params(vst3::IParameterChanges* changes, uint32_t frames, clapfw::PluginInstance& instance);
    void add(const Slot& slot, uint32_t time);
    void sort_by_time();
    bool read_transport(const vst3::ProcessContext* context);
    void find_audio(const vst3::ProcessData& data, uint32_t channels);
    void mark_silent_outputs(vst3::ProcessData& data, uint32_t frames) const;
    void run_piece(clapfw::PluginInstance& instance, uint32_t start, uint32_t frames, uint32_t& next_event);
    uint32_t next_split(uint32_t start, uint32_t end, uint32_t next_event, uint32_t& splits) const;

    double sample_rate_ = 48000.0;
    uint32_t max_frames_ = 4096;
    std::vector<Slot> slots_;
    std::vector<Timed> order_;
    std::vector<const clap::EventHeader*> piece_events_;
    Audio audio_;
    uint32_t used_ = 0;
    clap::TransportEvent transport_{};
    bool has_transport_ = false;
};

} // namespace stavel_vst3
