#pragma once
// Stavel's editor object: created once per instance right after it, holding shared references to
// the parameters, the bridge and the window state. It outlives every window it opens; each
// window is opened at set-parent and closed at destroy, on the host's main thread.

#include <memory>

#include "editor_state.h"
#include "framework/editor_hooks.h"
#include "framework/param_setter.h"
#include "framework/plugin_instance.h"
#include "model/editor_bridge.h"
#include "model/plugin_params.h"
#include "window/editor_window.h"

namespace stavel {

class LevellerEditor final : public clapfw::EditorHooks {
public:
    LevellerEditor(clapfw::PluginInstance& instance, std::shared_ptr<PluginParams> params,
                   std::shared_ptr<EditorBridge> bridge);
    ~LevellerEditor() override;

    clapfw::EditorWindowState& window_state() override { return *params_->window(); }
    bool open_window(const clap::Window& parent, clapfw::WindowSize physical, double scale) override;
    void close_window() override;

    void on_timer(clap::Id timer_id) override;
    void on_fd(int fd, uint32_t flags) override;

private:
    clapfw::PluginInstance& instance_;
    std::shared_ptr<PluginParams> params_;
    std::shared_ptr<EditorBridge> bridge_;
    std::unique_ptr<window::EditorWindow> window_;
    // The editor's own record lives with this object, not the window: it survives closing.
    EditorState editor_state_ = create_editor_state();
    clapfw::QueueingParamSetter setter_{instance_};
};

} // namespace stavel
