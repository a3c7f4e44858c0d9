#pragma once
// A small CLAP host: the clap::Host object with the extensions a plug-in may ask for, recording
// every call the plug-in makes back, and a handle that drives one plug-in instance. Used by the
// tests and by the offline renderer; the main thread is the thread that built the Host.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abi/gui.h"
#include "abi/params.h"
#include "abi/ports.h"
#include "abi/process.h"
#include "abi/small_extensions.h"
#include "abi/state.h"
#include "hosting/event_lists.h"
#include "hosting/module_loader.h"

namespace clapfw::hosting {

struct HostOptions {
    bool offer_latency = true;
    bool offer_params = true;
    bool offer_gui = true;
    bool offer_state = true;
    bool offer_thread_check = true;
    bool offer_timer_support = true;
    bool offer_posix_fd_support = true;
    bool offer_log = true;
};

// One message the plug-in wrote to the host's log.
struct LogEntry {
    int32_t severity; // clap::LogSeverity
    std::string message;
};

class Host {
public:
    explicit Host(HostOptions options = {});
    const clap::Host* clap_host() const { return &host_; }

    // What the plug-in asked of the host, counted.
    struct Calls {
        int request_restart = 0;
        int request_process = 0;
        int request_callback = 0;
        int latency_changed = 0;
        int params_rescan = 0;
        int request_flush = 0;
        int mark_dirty = 0;
        int resize_requests = 0;
        uint32_t last_resize_width = 0, last_resize_height = 0;
    } calls;

    // Answer to gui.request_resize, and what the host does before answering (many hosts call the
    // plug-in's gui.set_size with the new size from inside the request).
    bool accept_resize = true;
    std::function<void(uint32_t width, uint32_t height)> during_resize;

    // Every message the plug-in logged, oldest first.
    std::vector<LogEntry> log;

    // Timers and file descriptors registered by an editor; the test drives them.
    std::map<clap::Id, uint32_t> timers;
    std::map<int, uint32_t> fds;

    bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }
    bool in_audio_thread = false; // set by the handle around process()

private:
    HostOptions options_;
    clap::Host host_{};
    std::thread::id main_thread_;
    clap::Id next_timer_ = 1;
    friend struct HostCallbacks;
};

// One plug-in instance created through a module's factory.
class PluginHandle {
public:
    // Loads nothing: takes an entry already initialised.
    PluginHandle(const clap::PluginEntry* entry, Host& host, const char* plugin_id);
    // Adopts a plug-in the caller created (for example in-process, without a module) and runs its
    // init; a plug-in whose init fails is destroyed and the handle stays empty.
    PluginHandle(const clap::Plugin* created, Host& host);
    ~PluginHandle();
    PluginHandle(const PluginHandle&) = delete;
    PluginHandle& operator=(const PluginHandle&) = delete;

    const clap::Plugin* plugin() const { return plugin_; }
    explicit operator bool() const { return plugin_ != nullptr; }

    template <typename T>
    const T* extension(const char* id) const {
        return plugin_ ? static_cast<const T*>(plugin_->get_extension(plugin_, id)) : nullptr;
    }

    bool activate(double sample_rate, uint32_t min_frames = 1, uint32_t max_frames = 16384);
    void deactivate();
    bool start_processing();
    void stop_processing();

    // Processes one block in place over `channels` (each of `frames` samples).
    int32_t process(std::vector<std::vector<float>>& channels, uint32_t offset, uint32_t frames,
                    const InputEventList* in = nullptr, OutputEventList* out = nullptr,
                    const clap::TransportEvent* transport = nullptr);

    bool save(std::vector<uint8_t>& bytes, std::size_t chunk = SIZE_MAX) const;
    bool load(const std::vector<uint8_t>& bytes, std::size_t chunk = SIZE_MAX) const;

    bool active() const { return active_; }
    bool processing() const { return processing_; }

private:
    Host& host_;
    const clap::Plugin* plugin_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

// Loads a module, initialises its entry and finds its factory; deinit on destruction.
class LoadedModule {
public:
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    const clap::PluginEntry* entry() const { return ready_ ? module_.entry() : nullptr; }
    const clap::PluginFactory* factory() const;
    const std::string& error() const { return error_; }

private:
    Module module_;
    bool ready_ = false;
    std::string error_;
};

} // namespace clapfw::hosting
