// process() as hosts call it: any block size up to the set-up largest (and beyond, in pieces),
// buses left out or null, silence flags, and the calls it refuses.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio_checks.h"
#include "block_runner.h"
#include "pinned_host_ids.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3Process = Vst3Plugin;

// Marks samples nobody has written. It is far outside normal audio levels and a float holds it
// exactly, so counting by equality works.
constexpr float untouched = 12345.0f;
constexpr uint32_t second = 48000;
// Output at -6 dB: unless bypassed, the output is not the delayed input.
const std::string quieter_state = R"({"output":{"f32":-6.0}})";

// Bypass was switched on just before: a second of audio comes out as the delayed input once the
// crossfade is done.
void expect_bypassed_from_here(IAudioProcessor& processor) {
    const uint32 latency = processor.getLatencySamples();
    const Audio input = bass_clip(default_rate, second);
    Audio out(2, std::vector<float>(second));
    BlockRunner runner(processor, 2, default_block);
    // The plan is empty, so if Bypass is on it comes from the call the caller made before this
    // one.
    ASSERT_TRUE(runner.run(input, out, 0, second, RenderPlan{}));
    // Only frames 24000 to 48000 are judged, which leaves the first half second for the crossfade.
    // The callers load quieter_state, so output that is still processed would be 6 dB down and
    // would not match the input.
    EXPECT_TRUE(passes_input_through(out, input, latency, second / 2, second));
}

TEST_F(Vst3Process, RefusedUntilActiveAndProcessing) {
    BlockRunner runner(processor(), 2, default_block);
    ASSERT_EQ(setup(), kResultOk);
    // Between the steps only the state changes, never the block: the same call is refused,
    // refused, taken, and refused again once processing stops, although the component is still
    // active.
    EXPECT_EQ(runner.process(default_block), kNotInitialized) << "inactive";
    ASSERT_EQ(component().setActive(true), kResultOk);
    EXPECT_EQ(runner.process(default_block), kNotInitialized) << "active, not processing";
    ASSERT_EQ(processor().setProcessing(true), kResultOk);
    EXPECT_EQ(runner.process(default_block), kResultOk);
    ASSERT_EQ(processor().setProcessing(false), kResultOk);
    EXPECT_EQ(runner.process(default_block), kNotInitialized) << "stopped";
}

TEST_F(Vst3Process, SixtyFourBitBuffersAreRefused) {
    start();
    BlockRunner runner(processor(), 2, default_block);
    // Only the declared sample size changes, and the instance is already processing, so the
    // refusal can come from nothing but this field.
    runner.buffers().data().symbolicSampleSize = kSample64;
    EXPECT_EQ(runner.process(default_block), kResultFalse);
}

TEST_F(Vst3Process, EveryBlockSizeIsProcessed) {
    start();
    // The buffers hold three blocks, which gives the largest size room and leaves a tail to check
    // behind the smaller ones.
    BlockRunner runner(processor(), 2, 3 * default_block);
    const Audio input = bass_clip(default_rate, 3 * default_block);
    for (const int32 frames : {0, 1, 7, 333, default_block - 1, default_block, default_block + 1, 3 * default_block}) {
        SCOPED_TRACE(frames);
        runner.buffers().fill_input(input, 0, frames);
        // Marked again for every size, as the sizes before have already written into the buffer.
        runner.buffers().fill_output(untouched);
        ASSERT_EQ(runner.process(frames), kResultOk);
        for (int32 c = 0; c < 2; ++c) {
            const float* out = runner.buffers().output(c);
            EXPECT_EQ(std::count(out, out + frames, untouched), 0) << "every frame of the block written";
            // For 333 frames the remaining 3 * default_block - 333 samples must still carry the
            // mark; for 0 frames the whole buffer must.
            EXPECT_EQ(std::count(out + frames, out + 3 * default_block, untouched), 3 * default_block - frames)
                << "nothing past the block written";
        }
    }
}

// A call without usable audio still takes its parameter changes (here Bypass on); the audio
// buffers it was given are left as they were, but for outputs without inputs, where the plug-in
// hears silence, as the .clap does.
TEST_F(Vst3Process, CallsWithoutAudioTakeTheirChangesAndLeaveTheBuffers) {
    struct Layout {
        const char* what;
        // Takes away part of an otherwise complete call. It is a plain function pointer, so the
        // lambdas below cannot capture anything.
        void (*strip)(ProcessData&, AudioBusBuffers& in, AudioBusBuffers& out);
        float output = untouched; // what each output sample holds afterwards
    };
    // Static so that the lambdas, which capture nothing, can still name it.
    static float* no_channel[2] = {nullptr, nullptr};
    const Layout cases[] = {
        {"no buses", [](ProcessData& d, AudioBusBuffers&, AudioBusBuffers&) { d.numInputs = d.numOutputs = 0; }},
        {"null bus arrays", [](ProcessData& d, AudioBusBuffers&, AudioBusBuffers&) { d.inputs = d.outputs = nullptr; }},
        {"null inputs",
         [](ProcessData& d, AudioBusBuffers&, AudioBusBuffers&) {
             // The one case that expects 0.0 and not the mark: the outputs are usable, so they are
             // written, and with silence as input they come out as zeros.
             d.inputs = nullptr;
             d.numInputs = 0;
         },
         0.0f},
        {"null outputs",
         [](ProcessData& d, AudioBusBuffers&, AudioBusBuffers&) {
             d.outputs = nullptr;
             d.numOutputs = 0;
         }},
        {"null channel arrays",
         [](ProcessData&, AudioBusBuffers& in, AudioBusBuffers& out) {
             in.channelBuffers32 = nullptr;
             out.channelBuffers32 = nullptr;
         }},
        {"null channel pointers",
         [](ProcessData&, AudioBusBuffers& in, AudioBusBuffers& out) {
             in.channelBuffers32 = no_channel;
             out.channelBuffers32 = no_channel;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each layout. With a shared one, Bypass would still be on from the
        // case before, and a lost change would go unnoticed.
        const auto instance = new_instance();
        ASSERT_TRUE(instance->ok());
        auto stream = make_host_object<hosting::MemoryStream>(state_bytes(quieter_state));
        ASSERT_EQ(instance->component().setState(stream.get()), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, default_block, default_rate};
        ASSERT_EQ(instance->processor().setupProcessing(setup), kResultOk);
        ASSERT_EQ(instance->component().setActive(true), kResultOk);
        ASSERT_EQ(instance->processor().setProcessing(true), kResultOk);
        BlockRunner runner(instance->processor(), 2, default_block);
        runner.buffers().fill_output(untouched);
        // Copies, so strip can null the channel arrays in them while the runner's own buses keep
        // their pointers, and its buffers can still be read after the call.
        AudioBusBuffers in = runner.buffers().input_bus(), out = runner.buffers().output_bus();
        ProcessData data = runner.buffers().data();
        data.inputs = &in;
        data.outputs = &out;
        c.strip(data, in, out);
        auto changes = make_host_object<hosting::ParameterChanges>();
        changes->add(bypass_id, 17, 1.0);
        // ProcessData holds a bare pointer, so changes has to stay alive until process has
        // returned.
        data.inputParameterChanges = changes.get();
        EXPECT_EQ(instance->processor().process(data), kResultOk);
        for (int32 ch = 0; ch < 2; ++ch) {
            const float* o = runner.buffers().output(ch);
            EXPECT_EQ(std::count(o, o + default_block, c.output), default_block);
        }
        // The audio comes through a new, complete runner on the same processor, which is still
        // processing. It matches the delayed input only if the stripped call took the Bypass
        // change.
        expect_bypassed_from_here(instance->processor());
    }
}

TEST_F(Vst3Process, ChangesInACallOfNoFramesAreTaken) {
    // Loaded before processing starts, so the 6 dB cut is in place and output that is not bypassed
    // can be told from the input.
    ASSERT_EQ(load(state_bytes(quieter_state)), kResultOk);
    start();
    BlockRunner runner(processor(), 2, default_block);
    runner.changes().add(bypass_id, 0, 1.0);
    // No frames are rendered, so nothing in this call can show the change; only the audio after it
    // can.
    ASSERT_EQ(runner.process(0), kResultOk);
    expect_bypassed_from_here(processor());
}

TEST_F(Vst3Process, SilenceInSilenceOut) {
    start();
    BlockRunner runner(processor(), 2, default_block);
    // One bit per channel: 3 is binary 11, which flags both channels of the stereo input as
    // silent.
    runner.buffers().input_bus().silenceFlags = 3;
    for (int block = 0; block < 200; ++block) {
        // Marked again before each block, so zeros left from the block before cannot pass for new
        // output.
        runner.buffers().fill_output(untouched);
        ASSERT_EQ(runner.process(default_block), kResultOk);
        for (int32 c = 0; c < 2; ++c) {
            const float* out = runner.buffers().output(c);
            ASSERT_EQ(std::count(out, out + default_block, 0.0f), default_block) << "block " << block;
        }
    }
}

// Silence flags are a hint: the plug-in reads the audio it is given all the same.
TEST_F(Vst3Process, InputSilenceFlagsDoNotHideTheAudio) {
    // In this mode the parts come from notes found in the audio, so a plug-in that skipped flagged
    // input would have nothing to find them in, and its output would differ.
    const RenderPlan plan{.state = state_bytes(R"({"segment":{"string":"notes"},"output":{"f32":-6.0}})")};
    const Audio input = bass_clip(default_rate, 48000);
    const Rendered plain = render_vst3(factory(), host_.get(), plan, input);
    const Rendered flagged = render_vst3(factory(), host_.get(), plan, input, {.silence_flags = true});
    ASSERT_TRUE(plain.ok && flagged.ok);
    EXPECT_EQ(plain.out, flagged.out);
    // Two silent renders would be equal as well, so the output must also differ from two channels
    // of zeros.
    EXPECT_NE(plain.out, Audio(2, std::vector<float>(input[0].size(), 0.0f)));
}

} // namespace
} // namespace stavel::test
