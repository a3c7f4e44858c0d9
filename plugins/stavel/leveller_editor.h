#pragma once
// Stavel's editor object: created once per instance right after it, holding shared references to
// the parameters, the bridge and the window state. It outlives every window it opens.

#include <memory>

#include "editor_bridge.h"
#include "framework/editor_hooks.h"
#include "framework/plugin_instance.h"
#include "plugin_params.h"

namespace stavel {

class LevellerEditor final : public clapfw::EditorHooks {
public:
    LevellerEditor(clapfw::PluginInstance& instance, std::shared_ptr<PluginParams> params,
                   std::shared_ptr<EditorBridge> bridge);
    ~LevellerEditor() override;

    clapfw::EditorWindowState& window_state() override { return *params_->window(); }
    bool open_window(const clap::Window& parent, clapfw::WindowSize physical, double scale) override;
    void close_window() override;

private:
    clapfw::PluginInstance& instance_;
    std::shared_ptr<PluginParams> params_;
    std::shared_ptr<EditorBridge> bridge_;
};

} // namespace stavel
