/*
 * Renders audio through a VST 3 instance block by block. render_vst3 loads the state, sets up and
 * activates the instance, then passes the plan to BlockRunner::run. For each block, run queues the
 * notes and parameter changes, copies the input in, calls process and copies the output out. The
 * two queues are shared with the process data and emptied after each call.
 */
#include "block_runner.h"

#include <algorithm>

#include "hosting/memory_stream.h"
#include "vst3_fixture.h"

namespace stavel::test {

BlockRunner::BlockRunner(IAudioProcessor& processor, int32 channels, int32 max_frames, bool in_place)
    : processor_(processor), buffers_(channels, max_frames, in_place), events_(make_host_object<hosting::EventList>()),
      changes_(make_host_object<hosting::ParameterChanges>()) {
    // The process data gets plain pointers; the members own both lists, which therefore live as
    // long as the runner.
    buffers_.data().inputEvents = events_.get();
    buffers_.data().inputParameterChanges = changes_.get();
}

tresult BlockRunner::process(int32 frames) {
    buffers_.set_frames(frames);
    const tresult result = processor_.process(buffers_.data());
    // Emptied after a refused call too, so nothing carries over into the next block.
    events_->clear();
    changes_->clear();
    return result;
}

bool BlockRunner::run(const Audio& in, Audio& out, uint32_t offset, uint32_t frames, const RenderPlan& plan,
                      const Extras& extras) {
    uint32_t at = offset;
    for (const uint32_t block : block_sizes(plan, frames)) {
        const auto n = int32(block);
        for (const NoteAt& note : in_block(plan.notes, at, block)) {
            // Offsets count from the block's start: a note at frame 1000 in a block starting at
            // 960 is sent with offset 40.
            const auto when = int32(note.frame - at);
            events_->add(note.on ? hosting::note_on_event(when, note.key, note.velocity)
                                 : hosting::note_off_event(when, note.key, note.velocity));
        }
        for (const ParamAt& p : in_block(plan.params, at, block))
            changes_->add(p.id, int32(p.frame - at), p.normalized);
        if (extras) extras(at, n, *this);
        buffers_.fill_input(in, at, n);
        // Blocks already copied to out stay there; the rest of out is left as it was.
        if (process(n) != kResultOk) return false;
        buffers_.copy_output(out, at, n);
        at += block;
    }
    return true;
}

Rendered render_vst3(IPluginFactory& factory, FUnknown* context, const RenderPlan& plan, const Audio& input,
                     const Vst3Options& options) {
    Rendered run;
    hosting::Instance vst(factory, stavel_class_id, context);
    if (!vst.ok()) return run;
    if (!plan.state.empty()) {
        auto stream = make_host_object<hosting::MemoryStream>(plan.state);
        if (vst.component().setState(stream.get()) != kResultOk) return run;
    }
    ProcessSetup setup{kRealtime, kSample32, int32(plan.block_frames), plan.sample_rate};
    SpeakerArrangement in = arrangement_of(plan.channels), out = in;
    // The order matters: VST 3 wants setup and bus arrangement while the component is inactive,
    // and processing switched on only after activation.
    if (vst.processor().setupProcessing(setup) != kResultOk ||
        vst.processor().setBusArrangements(&in, 1, &out, 1) != kResultOk ||
        vst.component().setActive(true) != kResultOk || vst.processor().setProcessing(true) != kResultOk) {
        return run;
    }
    run.latency = vst.processor().getLatencySamples();
    // A listed block may be longer than block_frames, so the buffers take the larger: 512 with
    // blocks of 64 and 700 gives 700.
    const uint32_t largest = std::max(
        plan.block_frames, plan.blocks.empty() ? 0u : *std::max_element(plan.blocks.begin(), plan.blocks.end()));
    BlockRunner runner(vst.processor(), plan.channels, int32(largest), options.in_place);
    // One bit per channel: two channels give (1 << 2) - 1 = 3.
    if (options.silence_flags) runner.buffers().input_bus().silenceFlags = (uint64(1) << plan.channels) - 1;
    run.out.assign(input.size(), std::vector<float>(input[0].size()));
    run.ok = runner.run(input, run.out, 0, uint32_t(input[0].size()), plan, options.extras);
    vst.processor().setProcessing(false);
    vst.component().setActive(false);
    return run;
}

} // namespace stavel::test
