/*
 * Opens a shared library, looks up its clap_entry symbol and closes the library on destruction, so
 * entry pointers must not be used after the Module is gone.
 */
#include "hosting/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace clapfw::hosting {

Module::Module(const std::string& path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error_ = "cannot load " + path;
        return;
    }
    handle_ = module;
    entry_ = reinterpret_cast<const clap::PluginEntry*>(GetProcAddress(module, "clap_entry"));
#else
    // RTLD_NOW makes unresolved symbols fail here and not at a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : ("cannot load " + path);
        return;
    }
    entry_ = static_cast<const clap::PluginEntry*>(dlsym(handle_, "clap_entry"));
#endif
    // The handle stays set, so the destructor still unloads the library.
    if (!entry_) error_ = path + " has no clap_entry: not a CLAP plug-in";
}

Module::~Module() {
    if (!handle_) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

} // namespace clapfw::hosting
