#pragma once
// The library entry's three functions and the single plug-in factory behind them, as ordinary
// functions of the framework. A module exports them through a `clap_entry` of its own (see
// clap_entry.cpp), so that every module type built from the same plug-in shares one factory: the
// `.clap` exports that symbol, the VST3 wrapper links it statically.
//
// Any thread, any number of times: init and deinit keep no state, so a host may repeat them.

#include "abi/plugin.h"

namespace clapfw {

bool CLAP_ABI_CALL entry_init(const char* plugin_path);
void CLAP_ABI_CALL entry_deinit();
// The plug-in factory for "clap.plugin-factory"; null for every other factory id (and for null).
const void* CLAP_ABI_CALL entry_get_factory(const char* factory_id);

} // namespace clapfw
