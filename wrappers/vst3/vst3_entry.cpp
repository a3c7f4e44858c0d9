// The VST3 module's `clap_entry`: the framework's entry, plus the wrapper's factory of VST 3 facts
// about the maker (vendor, web address, contact), which hosts show and moduleinfo.json carries.
// The wrapper takes this entry from the same module (it is linked in statically).

#include <cstring>

// The wrapper's header builds on the official CLAP headers. Their declaration of clap_entry would
// export it (dllexport on Windows): the module's export list alone decides, and it has no clap_entry.
#define CLAP_EXPORT
#include <clap/clap.h>
#include <clapwrapper/vst3.h>

#include "framework/entry.h"

namespace {

// The vendor is the plug-in descriptor's (null: the wrapper takes it from there); component ids and
// sub-categories are the wrapper's own, derived from the descriptor, so no per-plug-in info either.
const clap_plugin_factory_as_vst3 factory_info_as_vst3{nullptr, STAVEL_VENDOR_URL, STAVEL_CONTACT_EMAIL, nullptr};

const void* CLAP_ABI_CALL vst3_module_get_factory(const char* factory_id) {
    if (factory_id && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_INFO_VST3) == 0) return &factory_info_as_vst3;
    return clapfw::entry_get_factory(factory_id);
}

} // namespace

// The CLAP version is the one the plug-in implements, as in the .clap.
extern "C" const clap_plugin_entry_t clap_entry{
    {clap::version_1_2_2.major, clap::version_1_2_2.minor, clap::version_1_2_2.revision},
    clapfw::entry_init,
    clapfw::entry_deinit,
    vst3_module_get_factory};
