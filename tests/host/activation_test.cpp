// Hosts that break the activation rules: activate on an active instance, and a port
// configuration selected while active.

#include <optional>
#include <vector>

#include "host_fixture.h"

namespace stavel::test {
namespace {

using Activation = HostFixture;

// Asks the plug-in through its latency extension on each call, so the answer is the one in force
// at that moment. The pointer is used unchecked: the plug-in must offer the extension.
uint32_t latency_of(const clapfw::hosting::PluginHandle& handle) {
    return handle.extension<clap::PluginLatency>(clap::ext_latency)->get(handle.plugin());
}

// The instance is active at 48000 Hz with blocks of 1 to 16384 frames when the host activates it
// again, before processing starts or between two blocks.
struct AgainCase {
    const char* name;
    bool between_blocks;
    double rate;
    uint32_t min_frames, max_frames;
    bool accepted;
    uint32_t latency;                   // answered afterwards
    int latency_changed, restarts;      // host calls the second activate makes
    std::optional<uint32_t> impulse_at; // of the impulse at frame 3; none: a new engine never saw it
};

// The same setup keeps the running engine, so the impulse comes out at 8264 + 3 = 8267. A new rate
// before processing moves it to 7592 + 3 = 7595. Between blocks, new block limits alone are enough
// to lose it, though the latency stays 8264. A changed latency is announced directly before
// processing starts, but by a restart request once blocks are running.
const AgainCase again_cases[] = {
    {"same setup", false, 48000, 1, 16384, true, 8264, 0, 0, 8267},
    {"same setup between blocks", true, 48000, 1, 16384, true, 8264, 0, 0, 8267},
    {"another rate", false, 44100, 1, 16384, true, 7592, 1, 0, 7595},
    {"another rate between blocks", true, 44100, 1, 16384, true, 7592, 0, 1, std::nullopt},
    {"another largest block between blocks", true, 48000, 1, 512, true, 8264, 0, 0, std::nullopt},
    {"another smallest block between blocks", true, 48000, 32, 16384, true, 8264, 0, 0, std::nullopt},
    {"refused rate", false, 7000, 1, 16384, false, 8264, 0, 0, 8267},
    {"refused rate between blocks", true, 7000, 1, 16384, false, 8264, 0, 0, 8267},
};

TEST_F(Activation, ActivateWhileActive) {
    for (const AgainCase& c : again_cases) {
        SCOPED_TRACE(c.name);
        clapfw::hosting::Host host;
        clapfw::hosting::PluginHandle handle(module_.entry(), host, plugin_id);
        ASSERT_TRUE(handle.activate(48000, 1, 16384));
        const clap::Plugin* p = handle.plugin();
        const auto activate_again = [&] {
            // The saved state must be the same byte for byte afterwards, whether the second
            // activate was accepted or refused.
            std::vector<uint8_t> before, after;
            ASSERT_TRUE(handle.save(before));
            // A copy, because the first activation has already been counted: only the differences
            // belong to the second call.
            const clapfw::hosting::Host::Calls calls = host.calls;
            EXPECT_EQ(p->activate(p, c.rate, c.min_frames, c.max_frames), c.accepted);
            EXPECT_EQ(host.calls.latency_changed - calls.latency_changed, c.latency_changed);
            EXPECT_EQ(host.calls.request_restart - calls.request_restart, c.restarts);
            EXPECT_EQ(latency_of(handle), c.latency);
            const auto* configs = handle.extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
            EXPECT_FALSE(configs->select(p, 1)); // still active
            ASSERT_TRUE(handle.save(after));
            EXPECT_EQ(after, before);
        };
        if (!c.between_blocks) activate_again();
        ASSERT_TRUE(handle.start_processing());
        std::vector<std::vector<float>> audio(2, std::vector<float>(10000, 0.0f));
        for (auto& channel : audio) channel[3] = 0.5f;
        // Blocks of 500 frames fit the limits of every accepted setup, including 1 to 512 and 32
        // to 16384. The impulse at frame 3 is in the first block, so a second activate after that
        // block finds it already inside the engine.
        for (uint32_t at = 0; at < 10000; at += 500) {
            handle.process(audio, at, 500);
            if (at == 0 && c.between_blocks) activate_again();
        }
        // An empty optional equals no n, so those rows demand silence in all 10000 frames.
        for (const auto& channel : audio)
            for (uint32_t n = 0; n < channel.size(); ++n) ASSERT_EQ(channel[n], c.impulse_at == n ? 0.5f : 0.0f) << n;
    }
}

TEST_F(Activation, PortConfigurationStaysWhileActive) {
    const clap::Plugin* p = plugin().plugin();
    const auto* configs = plugin().extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
    const auto* ports = plugin().extension<clap::PluginAudioPorts>(clap::ext_audio_ports);
    // Gives 0 when the port cannot be read, so a failed query cannot pass for one or two channels.
    const auto channels = [&](bool is_input) {
        clap::AudioPortInfo info{};
        return ports->get(p, 0, is_input, &info) ? info.channel_count : 0u;
    };
    ASSERT_TRUE(plugin().activate(48000));
    EXPECT_FALSE(configs->select(p, 1));
    EXPECT_EQ(channels(true), 2u);
    EXPECT_EQ(channels(false), 2u);
    plugin().deactivate();
    // The same call as the refused one above, with only the deactivation in between.
    EXPECT_TRUE(configs->select(p, 1));
    EXPECT_EQ(channels(true), 1u);
    EXPECT_EQ(channels(false), 1u);
}

} // namespace
} // namespace stavel::test
