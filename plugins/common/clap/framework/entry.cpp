// The library entry's functions and its single plug-in factory, built from plugin_definition().

#include "framework/entry.h"

#include <cstring>

#include "framework/plugin_hooks.h"
#include "framework/plugin_instance.h"

namespace {

uint32_t CLAP_ABI_CALL factory_count(const clap::PluginFactory*) { return 1; }

const clap::PluginDescriptor* CLAP_ABI_CALL factory_descriptor(const clap::PluginFactory*, uint32_t index) {
    return index == 0 ? clapfw::plugin_definition().descriptor : nullptr;
}

const clap::Plugin* CLAP_ABI_CALL factory_create(const clap::PluginFactory*, const clap::Host* host,
                                                 const char* plugin_id) {
    const clapfw::PluginDefinition& definition = clapfw::plugin_definition();
    if (!host || !plugin_id || std::strcmp(plugin_id, definition.descriptor->id) != 0) return nullptr;
    auto* instance = new clapfw::PluginInstance(definition, host);
    return instance->clap_plugin();
}

const clap::PluginFactory plugin_factory{factory_count, factory_descriptor, factory_create};

} // namespace

// Hosts may call init and deinit more than once; there is nothing to set up at load time, so a
// scan stays fast and both stay trivial.
bool CLAP_ABI_CALL clapfw::entry_init(const char*) { return true; }
void CLAP_ABI_CALL clapfw::entry_deinit() {}

const void* CLAP_ABI_CALL clapfw::entry_get_factory(const char* factory_id) {
    if (factory_id && std::strcmp(factory_id, clap::plugin_factory_id) == 0) return &plugin_factory;
    return nullptr;
}
