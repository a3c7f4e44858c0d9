#pragma once
// Loads a .clap module and finds its entry, as a host does. The only OS-specific unit of the
// hosting side (dlopen here, LoadLibrary on Windows).

#include <string>

#include "abi/plugin.h"

namespace clapfw::hosting {

class Module {
public:
    // Loads `path`; on failure `entry()` is null and `error()` says why.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const clap::PluginEntry* entry() const { return entry_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    const clap::PluginEntry* entry_ = nullptr;
    std::string error_;
};

} // namespace clapfw::hosting
