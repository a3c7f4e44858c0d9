// What a plug-in owes any host besides clean audio: the host's floating-point mode comes back
// unchanged from every call, the main-thread-only host callbacks never come from the audio
// thread, and a host that offers no extensions at all still gets a working plug-in.

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "abi/gui.h"
#include "block_runner.h"
#include "robust_fixture.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define STAVEL_TEST_HAS_MXCSR 1
#endif

namespace stavel::test {
namespace {

// Everything the host's activate, process, reset, flush, save and load may do, once.
void drive_every_call(Instance& inst, const std::function<void(const char*)>& after_each) {
    ASSERT_TRUE(inst.handle->activate(48000.0, 1, 512));
    after_each("activate");
    ASSERT_TRUE(inst.handle->start_processing());
    after_each("start processing");
    BlockRunner runner(inst.host, inst.plugin(), 2, 512, Placement::InPlace);
    RandomEvents random(3, inst.host_params());
    EventBuilder b;
    clapfw::hosting::InputEventList list;
    SignalSource source(Signal::Subnormal, 1);
    for (int block = 0; block < 200; ++block) {
        source.fill(runner.input(0), 512, 0);
        source.fill(runner.input(1), 512, 1);
        random.fill(b, 512, true);
        b.build(list);
        runner.process(512, list, random.block_transport(512));
    }
    after_each("process");
    inst.host.in_audio_thread = true;
    inst.plugin()->reset(inst.plugin());
    inst.host.in_audio_thread = false;
    after_each("reset");
    inst.handle->stop_processing();
    random.fill(b, 1, false);
    b.build(list);
    inst.flush(list);
    after_each("flush");
    const std::vector<uint8_t> state = inst.saved();
    after_each("save");
    EXPECT_TRUE(inst.handle->load(state));
    after_each("load while active");
    inst.handle->deactivate();
    EXPECT_TRUE(inst.handle->activate(96000.0, 1, 512));
    after_each("re-activate at another rate");
}

#if STAVEL_TEST_HAS_MXCSR
TEST_F(RobustFixture, HostFloatingPointModeComesBackFromEveryCall) {
    // Control bits only (the status flags are sticky and any arithmetic may raise them): the
    // default mode, flush-to-zero and denormals-are-zero already on, and rounding toward zero.
    constexpr unsigned control = 0xffc0u;
    const unsigned saved = _mm_getcsr();
    for (const unsigned mode : {0x1f80u, 0x9fc0u, 0x7f80u}) {
        SCOPED_TRACE(mode);
        Instance inst;
        _mm_setcsr(mode);
        drive_every_call(inst, [&](const char* call) {
            EXPECT_EQ(_mm_getcsr() & control, mode & control) << "after " << call;
            _mm_setcsr(mode);
        });
        _mm_setcsr(saved);
    }
}
#endif

// latency-changed only inside activate, and no parameter rescan, state dirtying or editor resize
// request from the audio thread (a state load, on the main thread, asks for a values rescan).
TEST_F(RobustFixture, MainThreadCallbacksNeverComeFromAudioThreadCalls) {
    Instance inst;
    clapfw::hosting::Host::Calls before = inst.host.calls;
    drive_every_call(inst, [&](const char* call) {
        const clapfw::hosting::Host::Calls& now = inst.host.calls;
        const bool audio_thread_call =
            std::string(call) == "process" || std::string(call) == "reset" || std::string(call) == "start processing";
        const bool activation = std::string(call).find("activate") != std::string::npos;
        if (audio_thread_call || !activation) { EXPECT_EQ(now.latency_changed, before.latency_changed) << call; }
        if (audio_thread_call) {
            EXPECT_EQ(now.mark_dirty, before.mark_dirty) << call;
            EXPECT_EQ(now.resize_requests, before.resize_requests) << call;
            EXPECT_EQ(now.params_rescan, before.params_rescan) << call;
        }
        before = now;
    });
    EXPECT_GE(inst.host.calls.latency_changed, 1); // the first activation reports its latency
    EXPECT_EQ(inst.host.calls.params_rescan, 1);   // the load asks the host to re-read the values
}

// A host without a single extension: nothing that would need one is called, and the plug-in
// still processes, saves, loads and re-activates.
TEST_F(RobustFixture, HostWithoutExtensions) {
    clapfw::hosting::HostOptions none;
    none.offer_latency = none.offer_params = none.offer_gui = none.offer_state = false;
    none.offer_thread_check = none.offer_timer_support = none.offer_posix_fd_support = false;
    Instance inst(none);
    ASSERT_TRUE(inst.handle && *inst.handle);
    uint64_t bad = 0;
    drive_every_call(inst, [&](const char*) {});
    ASSERT_TRUE(inst.handle->start_processing());
    BlockRunner runner(inst.host, inst.plugin(), 2, 512, Placement::OutOfPlace);
    clapfw::hosting::InputEventList none_events;
    SignalSource source(Signal::Noise, 2);
    for (int block = 0; block < 100; ++block) {
        source.fill(runner.input(0), 512, 0);
        source.fill(runner.input(1), 512, 1);
        EXPECT_EQ(runner.process(512, none_events, nullptr), clap::process_continue);
        bad += runner.bad_samples(512);
    }
    EXPECT_EQ(bad, 0u);
    const auto* gui = inst.handle->extension<clap::PluginGui>(clap::ext_gui);
    if (gui) {
#if !defined(_WIN32)
        EXPECT_FALSE(gui->create(inst.plugin(), "x11", false)); // no timer or fd support to run it
#endif
    }
}

} // namespace
} // namespace stavel::test

namespace stavel::test {
namespace {

// Value to text, text to value and back to text gives the same text, for every parameter and any
// value in its host range, as the validator checks it.
TEST_F(RobustFixture, ValueTextRoundTripsForAnyValue) {
    Instance inst;
    const clap::PluginParams* params = inst.params();
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const HostParam& p : inst.host_params()) {
        const double max = p.steps ? double(p.steps) : 1.0;
        uint32_t mismatches = 0;
        for (int i = 0; i < 20000; ++i) {
            const double value = i == 0 ? 0.0 : i == 1 ? max : i == 2 ? std::nextafter(max, 0.0) : unit(rng) * max;
            char first[128], second[128];
            ASSERT_TRUE(params->value_to_text(inst.plugin(), p.id, value, first, sizeof(first)))
                << p.id << " " << value;
            double back = -1.0;
            ASSERT_TRUE(params->text_to_value(inst.plugin(), p.id, first, &back)) << p.id << " '" << first << "'";
            ASSERT_TRUE(params->value_to_text(inst.plugin(), p.id, back, second, sizeof(second)));
            if (std::string(first) != second && mismatches++ < 5)
                ADD_FAILURE() << "parameter " << p.id << ": " << value << " reads '" << first << "', typed back "
                              << back << " reads '" << second << "'";
        }
        EXPECT_EQ(mismatches, 0u) << p.id;
    }
}

} // namespace
} // namespace stavel::test
