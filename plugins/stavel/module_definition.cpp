// The definition a Stavel module's entry offers: the plug-in with the editor this build links.
// Compiled into the module itself, next to the entry.

#include "definition.h"

const clapfw::PluginDefinition& clapfw::plugin_definition() {
    static const PluginDefinition definition = stavel::leveller_definition(stavel::module_editor());
    return definition;
}
