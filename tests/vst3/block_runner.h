#pragma once
// Drives an instance block by block as a host's audio thread does: one input and one output bus,
// the block's note events and parameter changes, no process context.

#include <functional>

#include "hosting/event_list.h"
#include "hosting/instance.h"
#include "hosting/parameter_changes.h"
#include "hosting/process_buffers.h"
#include "render_plan.h"

namespace stavel::test {

class BlockRunner {
public:
    BlockRunner(vst3::IAudioProcessor& processor, vst3::int32 channels, vst3::int32 max_frames, bool in_place = false);

    vst3::hosting::ProcessBuffers& buffers() { return buffers_; }
    vst3::hosting::EventList& events() { return *events_; }
    vst3::hosting::ParameterChanges& changes() { return *changes_; }

    // One call of `frames` frames with what the buffers, events and changes hold; the events and
    // changes are cleared afterwards.
    vst3::tresult process(vst3::int32 frames);

    // Adds to one block's events and changes: what a test hands over beside the plan's.
    using Extras = std::function<void(uint32_t block_start, vst3::int32 frames, BlockRunner&)>;

    // The plan's blocks from `offset` on: in[offset, offset + frames) with the plan's notes and
    // changes that fall in each block, written to out at the same frames. False when a call is
    // refused.
    bool run(const Audio& in, Audio& out, uint32_t offset, uint32_t frames, const RenderPlan& plan,
             const Extras& extras = {});

private:
    vst3::IAudioProcessor& processor_;
    vst3::hosting::ProcessBuffers buffers_;
    vst3::hosting::ComPtr<vst3::hosting::EventList> events_;
    vst3::hosting::ComPtr<vst3::hosting::ParameterChanges> changes_;
};

struct Vst3Options {
    bool in_place = false;
    bool silence_flags = false; // every input channel flagged silent, the audio given all the same
    BlockRunner::Extras extras = {};
};

// The whole plan through a new instance from `factory`: state, setup (realtime, 32-bit, max
// block the plan's), arrangement, activation, then the input block by block.
Rendered render_vst3(vst3::IPluginFactory& factory, vst3::FUnknown* context, const RenderPlan& plan, const Audio& input,
                     const Vst3Options& options = {});

} // namespace stavel::test
