#pragma once
// Where the fuzzer's plug-in comes from. Built with the adapter linked in (STAVEL_VST3_LINKED),
// the module's own entry functions are called in this process, so the sanitizers see into the
// adapter's code; with STAVEL_VST3_MODULE naming a built module (.../Contents/x86_64-linux/
// Stavel.so), that module is loaded as a host loads it instead.

#include "vst3/abi/base.h"

namespace stavel::fuzz {

// The module's factory, after its entry call; the process exits with a message when there is none.
vst3::IPluginFactory* open_plugin_factory();

} // namespace stavel::fuzz
