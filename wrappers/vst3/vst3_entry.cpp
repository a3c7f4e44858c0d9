// The VST 3 module's exports: the factory, and the load and unload calls hosts make around it.
// Nothing is set up at load time: a host's scan only reads the factory.

#include "factory.h"

// The module's export list (cmake/exports/) decides what leaves the module; on Linux a symbol must
// also be visible to be listed there.
#if defined(_WIN32)
#define VST3_EXPORT
#else
#define VST3_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

#if defined(_WIN32)
bool VST3_CALL InitDll() { return true; }
bool VST3_CALL ExitDll() { return true; }
#else
VST3_EXPORT bool ModuleEntry(void*) { return true; }
VST3_EXPORT bool ModuleExit() { return true; }
#endif

VST3_EXPORT vst3::IPluginFactory* VST3_CALL GetPluginFactory() { return stavel_vst3::module_factory(); }

} // extern "C"
