/*
 * Forwards a host run loop's timer and descriptor callbacks to the plugin's CLAP extensions,
 * looked up at each firing, from a reference-counted object that its last release deletes.
 */
#include "run_loop_handler.h"

#include <new>

#include "abi/gui.h"

namespace stavel_vst3 {

using namespace vst3;
using namespace vst3::linux_run_loop;

RunLoopHandler* RunLoopHandler::create(const clap::Plugin* plugin, Kind kind, int64_t id) {
    return new (std::nothrow) RunLoopHandler(plugin, kind, id);
}

tresult RunLoopHandler::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // Both handler interfaces bring their own FUnknown base, so a request for FUnknown is answered
    // through ITimerHandler: the cast is unambiguous and repeated queries give the same pointer.
    if (answer_if<ITimerHandler>(iid, ITimerHandler_iid, this, obj) ||
        answer_if<IEventHandler>(iid, IEventHandler_iid, this, obj) ||
        answer_if<ITimerHandler>(iid, FUnknown_iid, this, obj))
        return kResultOk;
    return kNoInterface;
}

uint32 RunLoopHandler::release() {
    const uint32 left = refs_.release();
    if (left == 0) delete this;
    return left;
}

void RunLoopHandler::onTimer() {
    // The object answers to both interfaces whatever its kind, so a timer call on a descriptor's
    // handler has to be ignored here.
    if (!plugin_ || kind_ != Kind::Timer) return;
    const auto* timers =
        static_cast<const clap::PluginTimerSupport*>(plugin_->get_extension(plugin_, clap::ext_timer_support));
    if (timers && timers->on_timer) timers->on_timer(plugin_, clap::Id(id_));
}

void RunLoopHandler::onFDIsSet(FileDescriptor fd) {
    if (!plugin_ || kind_ != Kind::Fd) return;
    const auto* fds =
        static_cast<const clap::PluginPosixFdSupport*>(plugin_->get_extension(plugin_, clap::ext_posix_fd_support));
    if (fds && fds->on_fd) fds->on_fd(plugin_, fd, clap::fd_read);
}

} // namespace stavel_vst3
