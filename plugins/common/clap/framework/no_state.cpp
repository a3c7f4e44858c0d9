// Placeholder until the state extension lands.
#include "framework/extensions.h"
namespace clapfw {
const void* find_state_extension(PluginInstance&, const char*) { return nullptr; }
const void* find_gui_extension(PluginInstance&, const char*) { return nullptr; }
} // namespace clapfw
