/*
 * Opens a plug-in module and gets its factory in a fixed order: load the library, make its entry
 * call, then ask for the factory. The first step that fails leaves its reason in error_ and stops
 * the rest. library_ and entered_ remember how far loading got, so that unload() undoes only the
 * steps that succeeded. The two platform halves define the same four members, and the constructor
 * and destructor are shared.
 */
#include "hosting/bundle.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vst3::hosting {

namespace {

#if defined(_WIN32)
constexpr const char* binary_folder = "x86_64-win";
constexpr const char* binary_suffix = ".vst3";
#else
constexpr const char* binary_folder = "x86_64-linux";
constexpr const char* binary_suffix = ".so";
#endif

// The char8_t string makes the path read the bytes as UTF-8 on both platforms; on Windows a plain
// std::string would be read in the system's code page.
std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A symbol's address as the function type it is exported as. Windows hands out every symbol as
// one function type; going through a pointer to a function of no arguments is the cast GCC allows.
template <typename Function>
Function as_function(void* address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

} // namespace

// On Linux "/plugins/Foo.vst3/" becomes "/plugins/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string bundle_binary_path(const std::string& bundle) {
    std::filesystem::path folder = path_of(bundle);
    // With a trailing separator the last component is empty, which would leave the binary without
    // a name.
    if (!folder.has_filename()) folder = folder.parent_path(); // a trailing separator
    const std::filesystem::path name = folder.filename().stem();
    // The suffix is appended as text, since replacing an extension would cut a dotted name: "Foo
    // 1.2.vst3" has the stem "Foo 1.2" and must give "Foo 1.2.so".
    return utf8_of(folder / "Contents" / binary_folder / (name.u8string() + path_of(binary_suffix).u8string()));
}

Bundle::Bundle(const std::string& path) {
    std::error_code ignored;
    // The error_code overload doesn't throw. A path that can't be examined counts as no folder and
    // goes to the loader as it is, whose failure then fills error_.
    binary_ = std::filesystem::is_directory(path_of(path), ignored) ? bundle_binary_path(path) : path;
    // The order matters: enter_module() looks up its symbol in the library that load_library() has
    // just opened.
    if (!load_library() || !enter_module()) return;
    const auto get_factory = as_function<GetFactoryProc>(symbol("GetPluginFactory"));
    if (!get_factory) {
        error_ = binary_ + " has no GetPluginFactory: not a VST 3 module";
        return;
    }
    factory_ = ComPtr<IPluginFactory>::adopt(get_factory());
    if (!factory_) error_ = binary_ + ": GetPluginFactory returned no factory";
}

Bundle::~Bundle() {
    // The factory's code lives in the library, so its reference must go before the exit call and
    // the unload. Left to the member's own destructor, the release would run after the code was
    // unmapped.
    factory_.reset();
    unload();
}

#if defined(_WIN32)

bool Bundle::load_library() {
    library_ = LoadLibraryW(path_of(binary_).c_str());
    if (!library_) error_ = "cannot load " + binary_ + " (error " + std::to_string(GetLastError()) + ")";
    return library_ != nullptr;
}

bool Bundle::enter_module() {
    const auto init = as_function<InitModuleProc>(symbol("InitDll"));
    if (!init) {
        error_ = binary_ + " has no InitDll";
        return false;
    }
    entered_ = init();
    if (!entered_) error_ = binary_ + ": InitDll failed";
    return entered_;
}

void* Bundle::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library_), name));
}

void Bundle::unload() {
    // The exit call pairs with a successful entry call, so a module whose entry was missing or
    // failed is unloaded without it.
    if (entered_) {
        if (const auto exit = as_function<ExitModuleProc>(symbol("ExitDll"))) exit();
    }
    if (library_) FreeLibrary(static_cast<HMODULE>(library_));
}

#else

bool Bundle::load_library() {
    // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later, so
    // several plug-ins can export the same entry names.
    library_ = dlopen(binary_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library_) {
        // Reading dlerror() also clears it, so the result is kept rather than asked for twice.
        const char* why = dlerror();
        error_ = why ? why : "cannot load " + binary_;
    }
    return library_ != nullptr;
}

bool Bundle::enter_module() {
    const auto entry = as_function<ModuleEntryProc>(symbol("ModuleEntry"));
    if (!entry) {
        error_ = binary_ + " has no ModuleEntry";
        return false;
    }
    entered_ = entry(library_);
    if (!entered_) error_ = binary_ + ": ModuleEntry failed";
    return entered_;
}

void* Bundle::symbol(const char* name) const { return dlsym(library_, name); }

void Bundle::unload() {
    if (entered_) {
        if (const auto exit = as_function<ModuleExitProc>(symbol("ModuleExit"))) exit();
    }
    if (library_) dlclose(library_);
}

#endif

} // namespace vst3::hosting
