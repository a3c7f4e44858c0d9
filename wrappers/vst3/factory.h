#pragma once
// The module's plug-in factory: one class, the framework's plug-in behind our component.
// A static object: hosts may add and release references, it lives as long as the module.

#include "vst3/abi/all.h"

namespace stavel_vst3 {

vst3::IPluginFactory3* module_factory();

} // namespace stavel_vst3
