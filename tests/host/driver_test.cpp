// The engine inside the host: latency reporting, the delayed signal, tail, and the gui
// extension's host calls.

#include <thread>
#include <vector>

#include "host_fixture.h"
#include "pinned_host_ids.h"

namespace stavel::test {
namespace {

using Driver = HostFixture;

// The call counter runs on through the whole test: 0 after the refusal, 1 after 48000 Hz, still 1
// after the repeat, 2 after 44100 Hz.
TEST_F(Driver, LatencyIsReportedOnlyWhenItChanges) {
    const auto* latency = plugin().extension<clap::PluginLatency>(clap::ext_latency);
    EXPECT_FALSE(plugin().activate(7000)); // refused: no latency reported
    EXPECT_EQ(host_.calls.latency_changed, 0);
    EXPECT_EQ(latency->get(plugin().plugin()), 0u);
    ASSERT_TRUE(plugin().activate(48000));
    EXPECT_EQ(latency->get(plugin().plugin()), 8264u);
    EXPECT_EQ(host_.calls.latency_changed, 1);
    ASSERT_TRUE(plugin().activate(48000)); // same rate: nothing to report
    EXPECT_EQ(host_.calls.latency_changed, 1);
    ASSERT_TRUE(plugin().activate(44100));
    EXPECT_EQ(latency->get(plugin().plugin()), 7592u);
    EXPECT_EQ(host_.calls.latency_changed, 2);
    // Processing never starts in this test, so each change is announced by latency_changed alone.
    EXPECT_EQ(host_.calls.request_restart, 0);
}

// A DAW user learns from the host's log why the plug-in refused something, and what the host did
// wrong.
TEST_F(Driver, RefusalsAndHostMisuseReachTheHostsLog) {
    // Reads the newest entry afresh at each call. On an empty log it returns severity -1 and no
    // text, so the expectations fail instead of back() being called on an empty container.
    const auto last = [this] { return host_.log.empty() ? clapfw::hosting::LogEntry{-1, ""} : host_.log.back(); };
    EXPECT_FALSE(plugin().activate(7000));
    EXPECT_EQ(last().severity, clap::log_error);
    EXPECT_EQ(last().message, "activation at 7000 Hz with 2 channels refused: unsupported sample rate "
                              "(the engine runs at 8000 to 384000 Hz)");
    // Selected while inactive, so it takes effect: the refusals from here on say "1 channel". The
    // next rate, 384001, is one above the upper limit.
    plugin().extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config)->select(plugin().plugin(), 1);
    EXPECT_FALSE(plugin().activate(384001));
    EXPECT_EQ(last().message, "activation at 384001 Hz with 1 channel refused: unsupported sample rate "
                              "(the engine runs at 8000 to 384000 Hz)");

    const std::size_t before = host_.log.size();
    ASSERT_TRUE(plugin().activate(48000));
    EXPECT_EQ(host_.log.size(), before); // success is not logged
    // The calls below go to the plug-in's own function pointers, so the second activate arrives
    // while the instance is active.
    const clap::Plugin* p = plugin().plugin();
    EXPECT_TRUE(p->activate(p, 48000, 1, 16384));
    EXPECT_EQ(last().severity, clap::log_host_misbehaving);
    EXPECT_EQ(last().message, "activate called while already active: accepted, the setup is unchanged");
    EXPECT_FALSE(p->activate(p, 7000, 1, 16384));
    // One refused second activate leaves three entries in this order: the misuse, the reason for
    // the refusal, and the activation that still holds. The size check must come first, since
    // indexing three back from the end needs that many entries.
    ASSERT_GE(host_.log.size(), 3u);
    EXPECT_EQ(host_.log.end()[-3].severity, clap::log_host_misbehaving);
    EXPECT_EQ(host_.log.end()[-3].message, "activate called while already active: activating again with the new setup");
    EXPECT_EQ(host_.log.end()[-2].message, "activation at 7000 Hz with 1 channel refused: unsupported sample rate "
                                           "(the engine runs at 8000 to 384000 Hz)");
    EXPECT_EQ(last().severity, clap::log_error);
    EXPECT_EQ(last().message, "the activation at 48000 Hz stays in force");
    EXPECT_FALSE(plugin().extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config)->select(p, 0));
    EXPECT_EQ(last().severity, clap::log_host_misbehaving);
    EXPECT_EQ(last().message, "audio-ports-config.select called while active: refused");

    // Three bytes cannot hold the 8-byte length the state starts with, so loading fails before any
    // content is read.
    EXPECT_FALSE(plugin().load({1, 2, 3}));
    EXPECT_EQ(last().severity, clap::log_error);
    EXPECT_EQ(last().message, "state not loaded: the stream ended before its 8-byte length");

    const auto* gui = plugin().extension<clap::PluginGui>(clap::ext_gui);
    const char* api = nullptr;
    bool floating = false;
    // The API name comes from the plug-in, so the first create below can succeed on either
    // platform and the second fails only because an editor exists.
    ASSERT_TRUE(gui->get_preferred_api(plugin().plugin(), &api, &floating));
    ASSERT_TRUE(gui->create(plugin().plugin(), api, false));
    EXPECT_FALSE(gui->create(plugin().plugin(), api, false));
    EXPECT_EQ(last().severity, clap::log_host_misbehaving);
    EXPECT_EQ(last().message, "gui.create called while an editor exists: refused");
    gui->destroy(plugin().plugin());

    std::vector<uint8_t> bytes;
    // The save succeeds even off the main thread; the misuse is only logged. Joining at once
    // finishes the call before last() reads the log, so the two threads never touch it together.
    std::thread([&] { EXPECT_TRUE(plugin().save(bytes)); }).join();
    EXPECT_EQ(last().severity, clap::log_host_misbehaving);
    EXPECT_EQ(last().message, "state.save called off the main thread");
}

TEST_F(Driver, LatencyWithoutTheHostsExtension) {
    clapfw::hosting::HostOptions options;
    // Set before the host is built from the options. With no extension to announce the latency
    // through, activation still succeeds and the plug-in still answers when asked: 16528 frames at
    // 96000 Hz, twice the 8264 at 48000 Hz.
    options.offer_latency = false;
    clapfw::hosting::Host host(options);
    clapfw::hosting::PluginHandle handle(module_.entry(), host, plugin_id);
    ASSERT_TRUE(handle.activate(96000));
    EXPECT_EQ(handle.extension<clap::PluginLatency>(clap::ext_latency)->get(handle.plugin()), 16528u);
}

// An impulse comes out exactly `latency` frames later: untouched before any part closes, and
// untouched when bypassed.
TEST_F(Driver, ImpulseIsDelayedByTheLatency) {
    // Four runs, bypass off and on with two channels and with one, each on a new instance so that
    // no delayed audio or parameter value carries over.
    for (bool bypass : {false, true}) {
        for (uint32_t config : {0u, 1u}) {
            clapfw::hosting::PluginHandle handle(module_.entry(), host_, plugin_id);
            // Has to come before activate, since a selection is refused while the instance is
            // active.
            handle.extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config)
                ->select(handle.plugin(), config);
            clapfw::hosting::InputEventList events;
            // Bypass is set by a flush before activation, so it already holds when the first block
            // arrives.
            events.add(clapfw::hosting::param_value_event(0, bypass_id, bypass ? 1.0 : 0.0));
            handle.extension<clap::PluginParams>(clap::ext_params)
                ->flush(handle.plugin(), events.clap_events(), nullptr);
            ASSERT_TRUE(handle.activate(48000));
            ASSERT_TRUE(handle.start_processing());
            // Configuration 0 has two channels and configuration 1 has one. 10000 frames leave
            // room for the impulse at 8264 + 3 = 8267.
            std::vector<std::vector<float>> audio(config == 0 ? 2 : 1, std::vector<float>(10000, 0.0f));
            for (auto& c : audio) c[3] = 0.5f;
            for (uint32_t at = 0; at < 10000; at += 1000) handle.process(audio, at, 1000);
            // Compared exactly, without a tolerance: every other sample must be exactly zero and
            // the impulse must keep its value of 0.5.
            for (const auto& c : audio)
                for (uint32_t n = 0; n < c.size(); ++n) ASSERT_EQ(c[n], n == 8264 + 3 ? 0.5f : 0.0f) << n;
        }
    }
}

// The tail is 0 until a block has been processed, then UINT32_MAX, which CLAP hosts read as
// endless. Stopping and starting again brings it back to 0, even though the instance stays active.
TEST_F(Driver, TailFollowsTheLastBlock) {
    const auto* tail = plugin().extension<clap::PluginTail>(clap::ext_tail);
    ASSERT_TRUE(plugin().activate(48000));
    ASSERT_TRUE(plugin().start_processing());
    EXPECT_EQ(tail->get(plugin().plugin()), 0u);
    std::vector<std::vector<float>> audio(2, std::vector<float>(64));
    EXPECT_EQ(plugin().process(audio, 0, 64), clap::process_continue);
    EXPECT_EQ(tail->get(plugin().plugin()), UINT32_MAX);
    plugin().stop_processing();
    ASSERT_TRUE(plugin().start_processing());
    EXPECT_EQ(tail->get(plugin().plugin()), 0u);
}

// The platform's own embedded API is the only one offered: "win32" on Windows, "x11" on Linux.
#if defined(_WIN32)
constexpr const char* own_api = "win32";
// A real API name from the other platform, used to check that it is refused here.
constexpr const char* other_api = "x11";
#else
constexpr const char* own_api = "x11";
constexpr const char* other_api = "win32";
#endif

TEST_F(Driver, GuiHostCalls) {
    const auto* gui = plugin().extension<clap::PluginGui>(clap::ext_gui);
    ASSERT_NE(gui, nullptr);
    const clap::Plugin* p = plugin().plugin();
    EXPECT_TRUE(gui->is_api_supported(p, own_api, false));
    EXPECT_FALSE(gui->is_api_supported(p, own_api, true));
    EXPECT_FALSE(gui->is_api_supported(p, other_api, false));
    EXPECT_FALSE(gui->is_api_supported(p, "wayland", false));
    EXPECT_FALSE(gui->is_api_supported(p, nullptr, false));
    const char* api = nullptr;
    // Starts as true so that the false expected below can only have been written by the plug-in.
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, own_api);
    EXPECT_FALSE(floating);
    // Neither refused create may leave an editor behind: show still fails further down, and the
    // first valid create succeeds.
    EXPECT_FALSE(gui->create(p, own_api, true));
    EXPECT_FALSE(gui->create(p, other_api, false));

    // Sizes at the boundary are physical pixels: size x scale.
    uint32_t w = 0, h = 0;
    // The size is available before any editor exists, and at the initial scale of 1 it is 980 x
    // 660.
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 980u);
    EXPECT_EQ(h, 660u);
    // 980 x 1.5 = 1470 and 660 x 1.5 = 990.
    EXPECT_TRUE(gui->set_scale(p, 1.5));
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1470u);
    EXPECT_EQ(h, 990u);
    // A refused scale leaves the old one in force, as the 1470 x 990 accepted below shows.
    EXPECT_FALSE(gui->set_scale(p, 0.0));
    EXPECT_FALSE(gui->can_resize(p));
    // With a fixed size, set_size accepts just the current physical size: one pixel more is
    // refused, and so is the unscaled 980 x 660.
    EXPECT_TRUE(gui->set_size(p, 1470, 990));
    EXPECT_FALSE(gui->set_size(p, 1471, 990));
    EXPECT_FALSE(gui->set_size(p, 980, 660));
    clap::GuiResizeHints hints{};
    EXPECT_FALSE(gui->get_resize_hints(p, &hints));
    EXPECT_FALSE(gui->adjust_size(p, &w, &h));
    EXPECT_FALSE(gui->show(p)); // no editor yet
    EXPECT_FALSE(gui->hide(p));
    EXPECT_TRUE(gui->create(p, own_api, false));
    EXPECT_FALSE(gui->create(p, own_api, false)); // one editor at a time
    EXPECT_TRUE(gui->show(p));                    // an embedded editor shows and hides with its parent
    EXPECT_TRUE(gui->hide(p));
    // Destroying the editor returns the instance to the state without one: show fails again and a
    // new editor can be created.
    gui->destroy(p);
    EXPECT_FALSE(gui->show(p));
    EXPECT_TRUE(gui->create(p, own_api, false));
    gui->destroy(p);
}

#if defined(_WIN32)
// Timer and descriptor support are Linux's way of driving an editor; a Windows host without them
// still gets one (its own window timer drives it), and the plug-in offers neither extension.
TEST_F(Driver, WindowsEditorNeedsNoHostTimerOrDescriptorSupport) {
    clapfw::hosting::HostOptions options;
    options.offer_timer_support = false;
    options.offer_posix_fd_support = false;
    clapfw::hosting::Host host(options);
    clapfw::hosting::PluginHandle handle(module_.entry(), host, plugin_id);
    const auto* gui = handle.extension<clap::PluginGui>(clap::ext_gui);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->create(handle.plugin(), own_api, false));
    gui->destroy(handle.plugin());
    // Only the presence of the extension matters here, so void serves as its type.
    EXPECT_EQ(handle.extension<void>(clap::ext_timer_support), nullptr);
    EXPECT_EQ(handle.extension<void>(clap::ext_posix_fd_support), nullptr);
}
#else
TEST_F(Driver, LinuxEditorNeedsTheHostsTimerAndDescriptorSupport) {
    // Each pass takes away one of the two, timer support first and then descriptor support, and
    // leaves the other in place: lacking either one is enough for create to be refused.
    for (int missing = 0; missing < 2; ++missing) {
        clapfw::hosting::HostOptions options;
        (missing == 0 ? options.offer_timer_support : options.offer_posix_fd_support) = false;
        clapfw::hosting::Host host(options);
        clapfw::hosting::PluginHandle handle(module_.entry(), host, plugin_id);
        const auto* gui = handle.extension<clap::PluginGui>(clap::ext_gui);
        ASSERT_NE(gui, nullptr); // still offered
        EXPECT_FALSE(gui->create(handle.plugin(), own_api, false));
    }
}
#endif

} // namespace
} // namespace stavel::test
