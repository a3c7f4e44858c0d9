// The module's `clap_entry`, and nothing else. Compiled into each module (the .clap, the VST3
// wrapper); which symbols a module exports is decided by its export list (cmake/module_exports.cmake).

#include "framework/entry.h"

#if defined(_WIN32)
#define CLAPFW_VISIBLE // the module's .def file names the exports
#else
#define CLAPFW_VISIBLE __attribute__((visibility("default")))
#endif

extern "C" CLAPFW_VISIBLE const clap::PluginEntry clap_entry{clap::version_1_2_2, clapfw::entry_init,
                                                             clapfw::entry_deinit, clapfw::entry_get_factory};
