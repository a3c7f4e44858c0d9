#pragma once
// One process call as a host may make it, built from the program: a block of any length (up to
// the setup's maximum, past it, or negative), buses with any channel counts, missing buffers and
// channels, samples that are silent, loud, non-finite or subnormal, silence flags, parameter
// changes with any ids, offsets and values, events of any type, and a process context with any
// flags and values. The call owns everything the ProcessData points to.

#include <cstdint>
#include <vector>

#include "vst3/abi/all.h"
#include "byte_program.h"
#include "host_process_inputs.h"
#include "param_ids.h"

namespace stavel::fuzz {

class ProcessCall {
public:
    // `channels`: the arrangement in force; `max_block`: the setup's maximum; `frames_left`: the
    // budget of frames for the input, which the block's length is taken from.
    ProcessCall(ByteProgram& in, vst3::int32 channels, vst3::int32 max_block, uint64_t& frames_left);
    ProcessCall(const ProcessCall&) = delete;
    ProcessCall& operator=(const ProcessCall&) = delete;

    vst3::ProcessData& data() { return data_; }

    // True when the call has the contract's shape: 32-bit samples, a block of 0 or more frames,
    // one bus each way with the arrangement's channels and every buffer there. Its output must
    // then be written in full, with finite samples.
    bool well_formed() const { return well_formed_; }
    bool outputs_finite() const;
    // Every value the plug-in sent back through the output parameter changes is normalized.
    bool output_changes_normalized();
    // The plug-in kept no reference to the host's lists.
    bool host_objects_balanced() const;

private:
    struct Bus {
        std::vector<std::vector<float>> storage;
        std::vector<float*> pointers;
    };

    vst3::int32 block_length(vst3::int32 max_block, uint64_t& frames_left);
    void build_buses(vst3::int32 channels);
    void fill_inputs();
    void add_parameter_changes();
    void add_events();
    vst3::Event event();
    void set_context();

    ByteProgram& in_;
    vst3::int32 frames_ = 0;
    std::vector<Bus> input_buses_, output_buses_;
    std::vector<vst3::AudioBusBuffers> inputs_, outputs_;
    HostParamChanges changes_, output_changes_;
    HostEventList events_, output_events_;
    vst3::ProcessContext context_{};
    vst3::ProcessData data_{};
    bool well_formed_ = false;
};

} // namespace stavel::fuzz
