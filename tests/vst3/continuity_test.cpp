// The audio across the switches hosts make while a project plays: Bypass (the delayed input,
// untouched, once the crossfade is done), and suspend and resume, after which the output is that
// of an instance started afresh.

#include <vector>

#include "audio_checks.h"
#include "block_runner.h"
#include "pinned_host_ids.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3Continuity = Vst3Plugin;

constexpr uint32_t second = 48000;
// The output setting of -6 makes processed audio differ from the input, so Bypass can be told from
// normal running.
const std::string levelling_state = R"({"segment":{"string":"notes"},"output":{"f32":-6.0}})";

TEST_F(Vst3Continuity, BypassPassesTheInputThroughAfterTheCrossfade) {
    ASSERT_EQ(load(state_bytes(levelling_state)), kResultOk);
    start();
    const uint32 latency = processor().getLatencySamples();
    // With no latency the comparisons below could not show that the bypassed input is delayed.
    ASSERT_GT(latency, 0u);
    const uint32_t bypass_at = second / 2 + 13;
    const RenderPlan plan{.params = {{bypass_at, bypass_id, 1.0}}};
    const Audio input = bass_clip(default_rate, 2 * second);
    Audio out(2, std::vector<float>(input[0].size()));
    BlockRunner runner(processor(), 2, default_block);
    ASSERT_TRUE(runner.run(input, out, 0, 2 * second, plan));
    // The same comparison must fail before the switch, otherwise the one after it would prove
    // nothing about Bypass.
    EXPECT_FALSE(passes_input_through(out, input, latency, latency, bypass_at)) << "levelled before the switch";
    // Starts half a second after the switch, at frame 24013 + 24000 = 48013, which leaves the
    // crossfade out of the comparison.
    EXPECT_TRUE(passes_input_through(out, input, latency, bypass_at + second / 2, 2 * second));
}

// Host steps that stop the audio and start it again.
struct Suspension {
    const char* what;
    // Plain function pointers are enough, since the lambdas in the table capture nothing and get
    // the instance as arguments.
    void (*suspend)(IComponent&, IAudioProcessor&);
    void (*resume)(IComponent&, IAudioProcessor&);
};

const Suspension suspensions[] = {
    {"processing off and on", [](IComponent&, IAudioProcessor& p) { EXPECT_EQ(p.setProcessing(false), kResultOk); },
     [](IComponent&, IAudioProcessor& p) { EXPECT_EQ(p.setProcessing(true), kResultOk); }},
    {"deactivated and activated",
     [](IComponent& c, IAudioProcessor& p) {
         // Processing stops before deactivation, and resuming goes the other way round: active
         // first, then processing. VST 3 hosts keep this order.
         EXPECT_EQ(p.setProcessing(false), kResultOk);
         EXPECT_EQ(c.setActive(false), kResultOk);
     },
     [](IComponent& c, IAudioProcessor& p) {
         EXPECT_EQ(c.setActive(true), kResultOk);
         EXPECT_EQ(p.setProcessing(true), kResultOk);
     }},
};

TEST_F(Vst3Continuity, AfterSuspendAndResumeTheOutputIsAFreshStarts) {
    const std::vector<uint8_t> state = state_bytes(levelling_state);
    const RenderPlan plan;
    const Audio first = bass_clip(default_rate, second);
    const Audio then = bass_clip(default_rate, second + 777);
    Audio out(2, std::vector<float>(then[0].size()));

    // The reference is a second instance that has only ever played `then`. It gets the same state
    // as the fixture's instance, set before it is set up and activated.
    const auto fresh = new_instance();
    ASSERT_TRUE(fresh->ok());
    auto stream = make_host_object<hosting::MemoryStream>(state);
    ASSERT_EQ(fresh->component().setState(stream.get()), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, default_block, default_rate};
    ASSERT_EQ(fresh->processor().setupProcessing(setup), kResultOk);
    ASSERT_EQ(fresh->component().setActive(true), kResultOk);
    ASSERT_EQ(fresh->processor().setProcessing(true), kResultOk);
    Audio expected(2, std::vector<float>(then[0].size()));
    ASSERT_TRUE(BlockRunner(fresh->processor(), 2, default_block).run(then, expected, 0, second + 777, plan));

    ASSERT_EQ(load(state), kResultOk);
    start();
    BlockRunner runner(processor(), 2, default_block);
    Audio ignored(2, std::vector<float>(second));
    ASSERT_TRUE(runner.run(first, ignored, 0, second, plan));
    ASSERT_TRUE(runner.run(then, out, 0, second + 777, plan));
    // The control for the loop below: audio from the first clip still shows in the second, so
    // equality after a suspension means that the suspension cleared it.
    EXPECT_NE(out, expected) << "without a suspension the instance carries on from the first clip";

    for (const Suspension& s : suspensions) {
        SCOPED_TRACE(s.what);
        // Each round plays the first clip again, so there is something to clear whatever the round
        // before left behind. Each resume leaves the instance processing, ready for the next
        // round.
        ASSERT_TRUE(runner.run(first, ignored, 0, second, plan));
        s.suspend(component(), processor());
        s.resume(component(), processor());
        ASSERT_TRUE(runner.run(then, out, 0, second + 777, plan));
        // Compared as one bool, so a failure does not print the samples of both clips.
        EXPECT_TRUE(out == expected);
    }
}

} // namespace
} // namespace stavel::test
