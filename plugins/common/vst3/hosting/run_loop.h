#pragma once
// A Linux host's run loop for VST 3 editors (IRunLoop): the timers and file descriptors a view
// registers while it is attached, and the host's side that calls them. The caller's thread is
// the host's GUI thread: every registration, every callback and run_for/poll_once happen on it,
// and nothing here starts a thread.
//
// A registered handler is held (one reference per registration) until it is unregistered or the
// loop is destroyed. Callbacks may register and unregister from inside a callback: a handler
// unregistered earlier in the same turn is not called, and one registered during a turn waits for
// the next.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "hosting/host_object.h"

namespace vst3::hosting {

// Made with make_host_object<RunLoop>().
class RunLoop final : public HostObject<linux_run_loop::IRunLoop> {
public:
    using Clock = std::chrono::steady_clock;

    RunLoop() = default;

    // IRunLoop. A null handler or a negative descriptor, a handler registered again for the same
    // descriptor or as a timer twice -> kInvalidArgument. Unregistering removes every descriptor
    // of the handler; one not registered -> kInvalidArgument.
    tresult VST3_CALL registerEventHandler(linux_run_loop::IEventHandler* handler,
                                           linux_run_loop::FileDescriptor fd) override;
    tresult VST3_CALL unregisterEventHandler(linux_run_loop::IEventHandler* handler) override;
    tresult VST3_CALL registerTimer(linux_run_loop::ITimerHandler* handler,
                                    linux_run_loop::TimerInterval milliseconds) override;
    tresult VST3_CALL unregisterTimer(linux_run_loop::ITimerHandler* handler) override;

    // One turn of the loop: waits up to `timeout_ms` (0: not at all) for a due timer or a readable
    // descriptor, then calls every due timer (oldest due first) and every handler whose descriptor
    // is readable or hung up. Returns the number of callbacks made.
    int poll_once(int timeout_ms);
    // Turns of the loop for `milliseconds`; returns the number of callbacks made.
    int run_for(int milliseconds);
    // Turns of the loop until `done` holds (checked before each turn), at most `max_milliseconds`;
    // true when it held.
    bool run_until(const std::function<bool()>& done, int max_milliseconds);

    // What is registered now.
    std::size_t timer_count() const { return timers_.size(); }
    std::size_t event_handler_count() const { return fds_.size(); }
    std::vector<linux_run_loop::TimerInterval> timer_intervals() const;
    std::vector<linux_run_loop::FileDescriptor> event_fds() const;
    // Calls made so far, all turns together.
    int timer_calls() const { return timer_calls_; }
    int fd_calls() const { return fd_calls_; }

private:
    struct Timer {
        uint64_t serial;
        linux_run_loop::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };
    struct Watch {
        uint64_t serial;
        linux_run_loop::IEventHandler* handler;
        linux_run_loop::FileDescriptor fd;
    };

    ~RunLoop() override;

    int wait_ms(int timeout_ms) const;
    int call_due_timers();
    int call_readable(const std::vector<Watch>& ready);
    std::vector<Watch> wait_for_descriptors(int timeout_ms);

    std::vector<Timer> timers_;
    std::vector<Watch> fds_;
    uint64_t next_serial_ = 1;
    int timer_calls_ = 0;
    int fd_calls_ = 0;
};

} // namespace vst3::hosting
