#pragma once
// The CLAP host our component is to the framework: the framework's calls to its host (latency,
// parameter rescans, dirty state, editor resize requests, and on Linux timers and file
// descriptors) reach the component through HostCallbacks, which turns them into VST 3 calls.

#include <cstdint>

#include "abi/plugin.h"

namespace stavel_vst3 {

class HostCallbacks {
public:
    virtual void restart_for_latency() = 0;  // [main-thread]
    virtual void parameters_rescanned() = 0; // [main-thread]
    virtual void state_dirty() = 0;          // [main-thread]
    virtual bool request_editor_size(uint32_t width, uint32_t height) = 0;
    virtual bool register_timer(uint32_t period_ms, uint32_t* timer_id) = 0;
    virtual bool unregister_timer(uint32_t timer_id) = 0;
    virtual bool register_fd(int fd, uint32_t flags) = 0;
    virtual bool unregister_fd(int fd) = 0;

protected:
    ~HostCallbacks() = default;
};

class HostBridge {
public:
    HostBridge(HostCallbacks& callbacks, const char* host_name);
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;
    const clap::Host* host() const { return &host_; }

private:
    clap::Host host_{};
};

} // namespace stavel_vst3
