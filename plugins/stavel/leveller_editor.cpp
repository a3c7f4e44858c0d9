/*
 * Takes shared ownership of the parameters and the bridge, and routes destruction through
 * close_window.
 */
#include "leveller_editor.h"

namespace stavel {

LevellerEditor::LevellerEditor(clapfw::PluginInstance& instance, std::shared_ptr<PluginParams> params,
                               std::shared_ptr<EditorBridge> bridge)
    : instance_(instance), params_(std::move(params)), bridge_(std::move(bridge)) {}

// During destruction this call resolves to this class's own close_window, while the members are
// still alive.
LevellerEditor::~LevellerEditor() { close_window(); }

bool LevellerEditor::open_window(const clap::Window&, clapfw::WindowSize, double) { return true; }

void LevellerEditor::close_window() {}

} // namespace stavel
