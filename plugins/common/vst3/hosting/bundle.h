#pragma once
// Loads a VST 3 bundle as a DAW does: the platform's binary inside it, the module's entry call
// (ModuleEntry with the library handle on Linux, InitDll on Windows), then its factory. The
// factory is released, the exit call made (ModuleExit / ExitDll) and the library unloaded when the
// Bundle goes. The only OS-specific unit of the VST 3 hosting side.

#include <string>

#include "hosting/com_ptr.h"

namespace vst3::hosting {

// The binary inside a bundle folder: Contents/x86_64-linux/<Name>.so or
// Contents/x86_64-win/<Name>.vst3, where <Name>.vst3 is the folder's own name.
std::string bundle_binary_path(const std::string& bundle);

class Bundle {
public:
    // Loads `path`: a bundle folder, or the binary itself. On failure factory() is null and
    // error() says why.
    explicit Bundle(const std::string& path);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    IPluginFactory* factory() const { return factory_.get(); }
    const std::string& error() const { return error_; }
    const std::string& binary_path() const { return binary_; }

private:
    bool load_library();
    bool enter_module();
    void* symbol(const char* name) const;
    void unload();

    std::string binary_;
    void* library_ = nullptr;
    bool entered_ = false;
    ComPtr<IPluginFactory> factory_;
    std::string error_;
};

} // namespace vst3::hosting
