/*
 * Obtains the plug-in's factory either from a module opened with dlopen, when the environment
 * names one, or from entry functions linked into this program. On both paths ModuleEntry has to
 * accept before GetPluginFactory is called. A failure at any step prints a message and exits with
 * status 2, so a caller never sees a null factory.
 */
#include "plugin_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#if STAVEL_VST3_LINKED
extern "C" {
vst3::IPluginFactory* GetPluginFactory();
bool ModuleEntry(void* shared_library_handle);
}
#endif

namespace stavel::fuzz {
namespace {

[[noreturn]] void give_up(const char* what, const char* detail) {
    std::fprintf(stderr, "vst3_host_fuzz: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    std::exit(2);
}

vst3::IPluginFactory* load_module(const char* path) {
    // The handle stays open on success, because the factory's code lives inside the module.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) give_up("cannot load the module", dlerror());
    auto entry = reinterpret_cast<vst3::ModuleEntryProc>(dlsym(handle, "ModuleEntry"));
    auto factory = reinterpret_cast<vst3::GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
    if (!entry || !factory) give_up("the module lacks ModuleEntry or GetPluginFactory", path);
    if (!entry(handle)) give_up("ModuleEntry refused", path);
    return factory();
}

} // namespace

vst3::IPluginFactory* open_plugin_factory() {
    vst3::IPluginFactory* factory = nullptr;
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("STAVEL_VST3_MODULE"); path && *path) {
        factory = load_module(path);
    } else {
#if STAVEL_VST3_LINKED
        // A null path gives the handle of the running program, which here contains the entry
        // functions.
        if (!ModuleEntry(dlopen(nullptr, RTLD_NOW))) give_up("ModuleEntry refused", nullptr);
        factory = GetPluginFactory();
#else
        give_up("built without the adapter: set STAVEL_VST3_MODULE to a built module", nullptr);
#endif
    }
    if (!factory) give_up("GetPluginFactory gave no factory", nullptr);
    return factory;
}

} // namespace stavel::fuzz
