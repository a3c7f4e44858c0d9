/*
 * Connects the plug-in's editor hooks to a window. open_window builds the callbacks that theme the
 * ImGui context, run update_editor for a frame and say whether a frame is needed; timer and
 * descriptor events from the host are passed on while a window is open. The parameters, bridge and
 * editor state belong to this object, so they carry over from one window to the next.
 */
#include "leveller_editor.h"

#include "model/editor_factory.h"
#include "ui/theme.h"
#include "update_editor.h"

namespace stavel {

LevellerEditor::LevellerEditor(clapfw::PluginInstance& instance, std::shared_ptr<PluginParams> params,
                               std::shared_ptr<EditorBridge> bridge)
    : instance_(instance), params_(std::move(params)), bridge_(std::move(bridge)) {}

// The window goes first because its callbacks hold this object's address. Left to member
// destruction, setter_ and editor_state_ would be gone before window_, as they are declared after
// it.
LevellerEditor::~LevellerEditor() { close_window(); }

namespace {

window::HostServices host_services_of(const clapfw::PluginInstance& instance) {
    const clapfw::HostExtensions& ext = instance.host_extensions();
    return {instance.host(), ext.gui, ext.timer_support, ext.posix_fd_support, ext.state};
}

} // namespace

bool LevellerEditor::open_window(const clap::Window& parent, clapfw::WindowSize physical, double scale) {
    // One window at a time: a second open is refused until close_window has run.
    if (window_) return false;
    window::EditorCallbacks callbacks;
    callbacks.build = [](ImGuiContext* context, float pixels_per_point) { ui::apply_theme(context, pixels_per_point); };
    callbacks.frame = [this](ImGuiContext* context) {
        update_editor(context, setter_, editor_state_, *params_, *bridge_);
    };
    callbacks.needs_frame = [this] { return editor_needs_frame(editor_state_, *params_, *bridge_); };
    window_ = window::EditorWindow::open(parent, physical, scale, window_state(), host_services_of(instance_),
                                         std::move(callbacks));
    // False tells the caller that no window was made; window_ stays null, so the event handlers do
    // nothing and opening can be tried again.
    return window_ != nullptr;
}

void LevellerEditor::close_window() { window_.reset(); }

void LevellerEditor::on_timer(clap::Id timer_id) {
    if (window_) window_->on_timer(timer_id);
}

void LevellerEditor::on_fd(int fd, uint32_t flags) {
    if (window_) window_->on_fd(fd, flags);
}

EditorFactory module_editor() {
    return [](clapfw::PluginInstance& instance, std::shared_ptr<PluginParams> params,
              std::shared_ptr<EditorBridge> bridge) -> std::unique_ptr<clapfw::EditorHooks> {
        return std::make_unique<LevellerEditor>(instance, std::move(params), std::move(bridge));
    };
}

} // namespace stavel
