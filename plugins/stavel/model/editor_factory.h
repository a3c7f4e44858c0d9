#pragma once
// How an editor joins a Stavel instance. The plug-in knows only this seam: the module that links
// the editor library fills it, a headless build leaves it empty.

#include <functional>
#include <memory>

#include "framework/editor_hooks.h"
#include "framework/plugin_instance.h"
#include "model/editor_bridge.h"
#include "model/plugin_params.h"

namespace stavel {

// Main thread, once per instance, right after it: the editor over the objects it shares with the
// audio thread.
using EditorFactory = std::function<std::unique_ptr<clapfw::EditorHooks>(
    clapfw::PluginInstance&, std::shared_ptr<PluginParams>, std::shared_ptr<EditorBridge>)>;

// The editor a module installs: the editor library's, or empty in a build without it (the module
// then links no_editor.cpp).
EditorFactory module_editor();

} // namespace stavel
