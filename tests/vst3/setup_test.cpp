// Setting up and switching the processor as hosts do: sample sizes, rates and block sizes
// accepted and refused, activation and processing on and off, and the latency, tail and context
// needs the host reads.

#include <cmath>
#include <limits>

#include "clap_reference.h"
#include "hosting/process_buffers.h"
#include "test_paths.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3Activation = Vst3Plugin;

// In samples, about 172 ms at 48 kHz. The engine's delay is expected to be the same time at 96
// kHz, hence twice as many samples there.
constexpr uint32 latency_at_48k = 8264;

TEST_F(Vst3Activation, ThirtyTwoBitSamplesOnly) {
    EXPECT_EQ(processor().canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor().canProcessSampleSize(kSample64), kResultFalse);
}

// Each rate is set up while the component is inactive, so the loop has to deactivate before the
// next round. The last two setups change only the process mode, offline and prefetch, and are not
// activated.
TEST_F(Vst3Activation, CommonRatesAreAcceptedAndRun) {
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(setup(rate), kResultOk);
        EXPECT_EQ(component().setActive(true), kResultOk);
        EXPECT_EQ(component().setActive(false), kResultOk);
    }
    EXPECT_EQ(setup(default_rate, default_block, kOffline), kResultOk);
    EXPECT_EQ(setup(default_rate, default_block, kPrefetch), kResultOk);
}

// A refused setup keeps the one before: activation then runs at 96 kHz, twice the latency of 48 kHz.
TEST_F(Vst3Activation, UnusableSetupsAreRefusedAndTheLastOneKept) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        ProcessSetup setup;
    } cases[] = {
        {"64-bit samples", {kRealtime, kSample64, default_block, default_rate}},
        {"an odd rate the engine cannot run at", {kRealtime, kSample32, default_block, 1234.5678}},
        {"a rate far too high", {kRealtime, kSample32, default_block, 1234567.8}},
        {"a rate of 0", {kRealtime, kSample32, default_block, 0.0}},
        {"a negative rate", {kRealtime, kSample32, default_block, -48000.0}},
        {"a rate that is not a number", {kRealtime, kSample32, default_block, nan}},
        {"an infinite rate", {kRealtime, kSample32, default_block, inf}},
        {"blocks of at most -1 frames", {kRealtime, kSample32, -1, default_rate}},
        {"blocks of at most 0 frames", {kRealtime, kSample32, 0, default_rate}},
        {"blocks of more than 65536 frames", {kRealtime, kSample32, 65537, default_rate}},
        {"blocks of up to 2^31 - 1 frames", {kRealtime, kSample32, std::numeric_limits<int32>::max(), default_rate}},
    };
    // 96 kHz is chosen because its latency differs from the default rate's: had a refused setup
    // been stored, or the processor fallen back to its default, the check at the end would read
    // 8264 or something else instead of 16528.
    ASSERT_EQ(setup(96000.0), kResultOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // setupProcessing takes a non-const reference, and the table is const, so each case is
        // copied first.
        ProcessSetup refused = c.setup;
        EXPECT_EQ(processor().setupProcessing(refused), kResultFalse);
    }
    ASSERT_EQ(component().setActive(true), kResultOk);
    EXPECT_EQ(processor().getLatencySamples(), 2 * latency_at_48k);
}

// 65536 frames is the inclusive upper bound: the refused cases above begin at 65537.
TEST_F(Vst3Activation, TheLargestBlockIsAccepted) {
    EXPECT_EQ(setup(default_rate, 65536), kResultOk);
    EXPECT_EQ(component().setActive(true), kResultOk);
}

// Processing is switched inside activation, in the order a host has to keep. Twenty rounds show
// that nothing carried over from one activation makes the next one fail or changes the latency,
// and a single setup serves them all.
TEST_F(Vst3Activation, ActivationOnAndOffRepeatedly) {
    ASSERT_EQ(setup(), kResultOk);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(component().setActive(true), kResultOk);
        ASSERT_EQ(component().setActive(true), kResultOk) << "a second activation changes nothing";
        ASSERT_EQ(processor().getLatencySamples(), latency_at_48k);
        ASSERT_EQ(processor().setProcessing(true), kResultOk);
        ASSERT_EQ(processor().setProcessing(false), kResultOk);
        ASSERT_EQ(component().setActive(false), kResultOk);
    }
}

// The same call is refused before setActive and accepted after it, so the refusal comes from the
// missing activation and not from the setup.
TEST_F(Vst3Activation, ProcessingNeedsActivation) {
    ASSERT_EQ(setup(), kResultOk);
    EXPECT_EQ(processor().setProcessing(true), kNotInitialized);
    ASSERT_EQ(component().setActive(true), kResultOk);
    EXPECT_EQ(processor().setProcessing(true), kResultOk);
    EXPECT_EQ(processor().setProcessing(false), kResultOk);
}

// The .clap is activated at the same rate and block size as the VST3 and serves as the expected
// value. Both are deactivated before the next rate, since the latency is read anew from each
// activation.
TEST_F(Vst3Activation, LatencyIsTheClapsAtEachRate) {
    EXPECT_EQ(processor().getLatencySamples(), 0u) << "before the first activation";
    ClapReference clap(clap_module_path());
    ASSERT_TRUE(clap.ok()) << clap.error();
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(setup(rate), kResultOk);
        ASSERT_EQ(component().setActive(true), kResultOk);
        ASSERT_TRUE(clap.activate(rate, default_block));
        EXPECT_EQ(processor().getLatencySamples(), clap.latency());
        // Comparing the two formats alone would still pass if both changed alike; the fixed number
        // at 48 kHz catches that.
        if (rate == 48000.0) { EXPECT_EQ(processor().getLatencySamples(), latency_at_48k); }
        clap.deactivate();
        ASSERT_EQ(component().setActive(false), kResultOk);
    }
}

// The tail, step by step beside the .clap led through the same steps; 0 before the first
// activation.
struct TailStep {
    const char* what;
    // Whether the VST3 is active once the step is done. It selects the expected tail: the .clap's
    // when true, 0 when false, as the .clap has not been activated then either.
    bool active;
    void (*vst3)(IComponent&, IAudioProcessor&, hosting::ProcessBuffers&);
    void (*clap)(const ClapReference&, Audio&);
};

// The steps build on one another and must stay in this order: activation comes before processing
// starts, and blocks are processed only between a start and a stop. The blocks are 64 frames, the
// length of the buffers the test allocates.
const TailStep tail_steps[] = {
    {"inactive", false, [](IComponent&, IAudioProcessor&, hosting::ProcessBuffers&) {},
     [](const ClapReference&, Audio&) {}},
    {"active", true, [](IComponent& c, IAudioProcessor&, hosting::ProcessBuffers&) { c.setActive(true); },
     [](const ClapReference& p, Audio&) { p.activate(default_rate, default_block); }},
    {"processing", true, [](IComponent&, IAudioProcessor& p, hosting::ProcessBuffers&) { p.setProcessing(true); },
     [](const ClapReference& p, Audio&) { p.start_processing(); }},
    {"after a block", true, [](IComponent&, IAudioProcessor& p, hosting::ProcessBuffers& b) { p.process(b.data()); },
     [](const ClapReference& p, Audio& a) { p.process(a, 0, 64, {}); }},
    {"stopped", true, [](IComponent&, IAudioProcessor& p, hosting::ProcessBuffers&) { p.setProcessing(false); },
     [](const ClapReference& p, Audio&) { p.stop_processing(); }},
    {"restarted", true, [](IComponent&, IAudioProcessor& p, hosting::ProcessBuffers&) { p.setProcessing(true); },
     [](const ClapReference& p, Audio&) { p.start_processing(); }},
    {"after another block", true,
     [](IComponent&, IAudioProcessor& p, hosting::ProcessBuffers& b) { p.process(b.data()); },
     [](const ClapReference& p, Audio& a) { p.process(a, 0, 64, {}); }},
};

// Both plug-ins live through the whole table, so the tail is compared after each step with the
// history of the earlier ones behind it.
TEST_F(Vst3Activation, TailIsTheClaps) {
    ClapReference clap(clap_module_path());
    ASSERT_TRUE(clap.ok()) << clap.error();
    Audio audio(2, std::vector<float>(64));
    hosting::ProcessBuffers buffers(2, 64);
    ASSERT_EQ(setup(), kResultOk);
    bool infinite_seen = false;
    for (const TailStep& step : tail_steps) {
        SCOPED_TRACE(step.what);
        step.vst3(component(), processor(), buffers);
        step.clap(clap, audio);
        EXPECT_EQ(processor().getTailSamples(), step.active ? clap.tail() : 0u);
        // Remembers whether the VST3 reported an endless tail at some step. Without it the test
        // could pass on two plug-ins that answer 0 throughout.
        infinite_seen = infinite_seen || processor().getTailSamples() == kInfiniteTail;
    }
    EXPECT_TRUE(infinite_seen);
}

TEST_F(Vst3Activation, ProcessContextNeeds) {
    const auto requirements = query<IProcessContextRequirements>(&component());
    ASSERT_TRUE(requirements);
    using R = IProcessContextRequirements;
    // The flags are compared for equality, so asking the host for more than these five fails just
    // as asking for less does.
    EXPECT_EQ(requirements->getProcessContextRequirements(),
              uint32(R::kNeedTempo | R::kNeedTransportState | R::kNeedProjectTimeMusic | R::kNeedTimeSignature |
                     R::kNeedBarPositionMusic));
}

} // namespace
} // namespace stavel::test
