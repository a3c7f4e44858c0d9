// The plug-in behind the linked adapter: Stavel with an editor that opens no window, so that the
// view's calls (sizes, scale, attach, remove, the run loop's timers) reach the framework's editor
// extension with no display.

#include "framework/plugin_hooks.h"
#include "in_process_instance.h"

const clapfw::PluginDefinition& clapfw::plugin_definition() { return stavel::test::windowless_editor_definition(); }
