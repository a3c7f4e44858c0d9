#pragma once
// Stavel as the host sees it before any instance exists: descriptor, port configurations, note
// input, and how an instance and its editor are built.

#include "framework/plugin_hooks.h"
#include "model/editor_factory.h"

namespace stavel {

// The definition with `editor` building each instance's editor; an empty factory gives instances
// without an editor, which offer the host no gui extension.
clapfw::PluginDefinition leveller_definition(EditorFactory editor);

// Without an editor: the offline renderer and in-process tests.
const clapfw::PluginDefinition& headless_definition();

} // namespace stavel
