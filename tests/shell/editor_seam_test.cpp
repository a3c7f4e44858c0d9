// The editor joins an instance only through the definition's factory: without one the host is
// offered no gui extension at all; with one, the editor gets the instance's own parameters and
// bridge, so what it edits is what the audio thread reads.

#include <gtest/gtest.h>

#include <memory>

#include "abi/gui.h"
#include "abi/params.h"
#include "definition.h"
#include "hosting/host.h"
#include "leveller_plugin.h"

namespace stavel::test {
namespace {

class SeenEditor final : public clapfw::EditorHooks {
public:
    explicit SeenEditor(std::shared_ptr<PluginParams> params) : params_(std::move(params)) {}
    clapfw::EditorWindowState& window_state() override { return *params_->window(); }
    bool open_window(const clap::Window&, clapfw::WindowSize, double) override { return false; }
    void close_window() override {}

private:
    std::shared_ptr<PluginParams> params_;
};

struct Seen {
    int editors = 0;
    std::shared_ptr<PluginParams> params;
    std::shared_ptr<EditorBridge> bridge;
};

// One instance of `definition`, created and initialised as a host does.
struct Instance {
    explicit Instance(const clapfw::PluginDefinition& definition)
        : instance(new clapfw::PluginInstance(definition, host.clap_host())), plugin(instance->clap_plugin()) {
        plugin->init(plugin);
    }
    ~Instance() { plugin->destroy(plugin); }
    const void* extension(const char* id) const { return plugin->get_extension(plugin, id); }
    LevellerPlugin& leveller() { return static_cast<LevellerPlugin&>(instance->hooks()); }

    clapfw::hosting::Host host;
    clapfw::PluginInstance* instance;
    const clap::Plugin* plugin;
};

TEST(EditorSeam, WithoutAFactoryNoGuiExtensionIsOffered) {
    Instance headless(headless_definition());
    EXPECT_EQ(headless.instance->editor(), nullptr);
    for (const char* id : {clap::ext_gui, clap::ext_timer_support, clap::ext_posix_fd_support})
        EXPECT_EQ(headless.extension(id), nullptr) << id;
    EXPECT_NE(headless.extension(clap::ext_params), nullptr); // the rest of the plug-in is all there
}

TEST(EditorSeam, TheFactoryGetsTheInstancesOwnParametersAndBridge) {
    static Seen seen;
    static const clapfw::PluginDefinition with_editor =
        leveller_definition([](clapfw::PluginInstance&, std::shared_ptr<PluginParams> params,
                               std::shared_ptr<EditorBridge> bridge) -> std::unique_ptr<clapfw::EditorHooks> {
            ++seen.editors;
            seen.params = params;
            seen.bridge = std::move(bridge);
            return std::make_unique<SeenEditor>(std::move(params));
        });
    {
        Instance instance(with_editor);
        EXPECT_EQ(seen.editors, 1);
        EXPECT_EQ(seen.params, instance.leveller().plugin_params());
        EXPECT_EQ(seen.bridge, instance.leveller().bridge());
        EXPECT_NE(instance.extension(clap::ext_gui), nullptr);
    }
    seen = {};
}

} // namespace
} // namespace stavel::test
