/*
 * Loads the plug-in module once per test binary and builds independent plug-in instances from it.
 * The fixture checks the module's entry before a test body runs, and each instance then pairs its
 * own host with a handle through which parameters, port configurations and state are reached.
 */
#pragma once
// One loaded stavel.clap for the robustness tests, and instances made from it as a DAW makes
// them: create, init, select a port configuration, activate, start processing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "abi/params.h"
#include "abi/ports.h"
#include "abi/state.h"
#include "host_input.h"
#include "hosting/host.h"

namespace stavel::test {

inline constexpr char plugin_id[] = "com.ferrowick.stavel";

// Loading happens on the first call; later callers share that module, which lives until static
// destruction at exit.
inline const clapfw::hosting::LoadedModule& shared_module() {
    static const clapfw::hosting::LoadedModule module(STAVEL_CLAP_PATH);
    return module;
}

// One instance with its own host.
struct Instance {
    clapfw::hosting::Host host;
    // Declared after host, so it is destroyed first, while the host it was created with still
    // exists.
    std::unique_ptr<clapfw::hosting::PluginHandle> handle;

    explicit Instance(clapfw::hosting::HostOptions options = {}) : host(options) {
        handle = std::make_unique<clapfw::hosting::PluginHandle>(shared_module().entry(), host, plugin_id);
    }

    const clap::Plugin* plugin() const { return handle->plugin(); }
    const clap::PluginParams* params() const { return handle->extension<clap::PluginParams>(clap::ext_params); }

    bool select_config(clap::Id id) const {
        const auto* configs = handle->extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
        return configs && configs->select(plugin(), id);
    }

    std::vector<HostParam> host_params() const {
        std::vector<HostParam> out;
        const clap::PluginParams* p = params();
        for (uint32_t i = 0; p && i < p->count(plugin()); ++i) {
            clap::ParamInfo info{};
            if (!p->get_info(plugin(), i, &info)) continue;
            // The second value is the top step, or 0 for a continuous parameter: a stepped one
            // with max_value 3 gives {id, 3}.
            out.push_back({info.id, info.flags & clap::param_is_stepped ? uint32_t(info.max_value) : 0u});
        }
        return out;
    }

    double value(uint32_t id) const {
        // Stays -1.0 if get_value writes nothing, since its result is not checked.
        double v = -1.0;
        params()->get_value(plugin(), id, &v);
        return v;
    }

    std::vector<uint8_t> saved() const {
        std::vector<uint8_t> bytes;
        // A failed save marks the test failed but does not stop it.
        EXPECT_TRUE(handle->save(bytes));
        return bytes;
    }

    void flush(const clapfw::hosting::InputEventList& events) const {
        clapfw::hosting::OutputEventList out;
        params()->flush(plugin(), events.clap_events(), out.clap_events());
    }
};

class RobustFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(shared_module().entry(), nullptr) << shared_module().error(); }
};

} // namespace stavel::test
