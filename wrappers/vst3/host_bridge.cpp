/*
 * Gives the framework a CLAP host whose function tables forward its requests to the HostCallbacks
 * object behind it. The constructor fills in a clap::Host and keeps the callbacks in host_data;
 * the framework then asks get_extension for a table by id, and the table's functions find their
 * way back through host_data. The tables are constants without state of their own, so several
 * bridges can share them. Requests that need no action here still have a function, so the
 * framework can call the entries without checking for null.
 */
#include "host_bridge.h"

#include <cstring>

#include "abi/gui.h"
#include "abi/params.h"
#include "abi/small_extensions.h"
#include "abi/state.h"

namespace stavel_vst3 {
namespace {

// The cast is valid because the constructor stores exactly a HostCallbacks pointer in host_data;
// storing a pointer to a derived class there instead would break it.
HostCallbacks& callbacks(const clap::Host* host) { return *static_cast<HostCallbacks*>(host->host_data); }

void CLAP_ABI_CALL latency_changed(const clap::Host*) {
    // Called inside an activation: a VST 3 host asks for the latency after setActive anyway.
}
const clap::HostLatency latency{latency_changed};

void CLAP_ABI_CALL params_rescan(const clap::Host* host, uint32_t) { callbacks(host).parameters_rescanned(); }
void CLAP_ABI_CALL params_clear(const clap::Host*, clap::Id, uint32_t) {}
// Editor edits reach the host through the component's edit sink; there is nothing to flush.
void CLAP_ABI_CALL params_request_flush(const clap::Host*) {}
const clap::HostParams params{params_rescan, params_clear, params_request_flush};

void CLAP_ABI_CALL state_mark_dirty(const clap::Host* host) { callbacks(host).state_dirty(); }
const clap::HostState state{state_mark_dirty};

void CLAP_ABI_CALL gui_hints_changed(const clap::Host*) {}
bool CLAP_ABI_CALL gui_request_resize(const clap::Host* host, uint32_t width, uint32_t height) {
    return callbacks(host).request_editor_size(width, height);
}
bool CLAP_ABI_CALL gui_request_show(const clap::Host*) { return false; }
bool CLAP_ABI_CALL gui_request_hide(const clap::Host*) { return false; }
void CLAP_ABI_CALL gui_closed(const clap::Host*, bool) {}
const clap::HostGui gui{gui_hints_changed, gui_request_resize, gui_request_show, gui_request_hide, gui_closed};

#if !defined(_WIN32)
bool CLAP_ABI_CALL timer_register(const clap::Host* host, uint32_t period_ms, clap::Id* id) {
    // A null id is refused before the callback runs, so no timer is started whose id the caller
    // could not learn.
    return id && callbacks(host).register_timer(period_ms, id);
}
bool CLAP_ABI_CALL timer_unregister(const clap::Host* host, clap::Id id) {
    return callbacks(host).unregister_timer(id);
}
const clap::HostTimerSupport timers{timer_register, timer_unregister};

bool CLAP_ABI_CALL fd_register(const clap::Host* host, int fd, uint32_t flags) {
    return callbacks(host).register_fd(fd, flags);
}
bool CLAP_ABI_CALL fd_modify(const clap::Host* host, int fd, uint32_t flags) {
    // A change is a removal followed by a new registration. An fd that was not registered fails at
    // the first step and is not added; if the second step fails, the fd stays unregistered.
    return callbacks(host).unregister_fd(fd) && callbacks(host).register_fd(fd, flags);
}
bool CLAP_ABI_CALL fd_unregister(const clap::Host* host, int fd) { return callbacks(host).unregister_fd(fd); }
const clap::HostPosixFdSupport fds{fd_register, fd_modify, fd_unregister};
#endif

const void* CLAP_ABI_CALL get_extension(const clap::Host*, const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, clap::ext_latency) == 0) return &latency;
    if (std::strcmp(id, clap::ext_params) == 0) return &params;
    if (std::strcmp(id, clap::ext_state) == 0) return &state;
    if (std::strcmp(id, clap::ext_gui) == 0) return &gui;
#if !defined(_WIN32)
    // A Linux editor runs on the host's run loop.
    if (std::strcmp(id, clap::ext_timer_support) == 0) return &timers;
    if (std::strcmp(id, clap::ext_posix_fd_support) == 0) return &fds;
#endif
    return nullptr;
}

void CLAP_ABI_CALL request_restart(const clap::Host* host) { callbacks(host).restart_for_latency(); }
void CLAP_ABI_CALL request_nothing(const clap::Host*) {}

} // namespace

// Only the pointers are kept: both the callbacks object and the host_name text must outlive the
// bridge.
HostBridge::HostBridge(HostCallbacks& callbacks, const char* host_name) {
    host_.clap_version = clap::version_1_2_2;
    host_.host_data = &callbacks;
    host_.name = host_name;
    host_.vendor = "";
    host_.url = "";
    host_.version = "";
    host_.get_extension = get_extension;
    host_.request_restart = request_restart;
    host_.request_process = request_nothing;
    host_.request_callback = request_nothing;
}

} // namespace stavel_vst3
