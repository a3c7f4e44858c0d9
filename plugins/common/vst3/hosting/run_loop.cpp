#include "hosting/run_loop.h"

#include <poll.h>

#include <algorithm>

namespace vst3::hosting {

namespace {

using linux_run_loop::FileDescriptor;
using linux_run_loop::IEventHandler;
using linux_run_loop::ITimerHandler;

// A timer of 0 ms would make every turn a busy one; the loop calls it once a millisecond at most.
constexpr auto shortest_interval = std::chrono::milliseconds(1);

// Readable, or the other end gone: the handler reads and sees the end either way.
constexpr short ready_events = POLLIN | POLLHUP | POLLERR;

template <typename Entry, typename Handler>
auto find_handler(std::vector<Entry>& entries, Handler* handler) {
    return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.handler == handler; });
}

template <typename Entry>
auto find_serial(std::vector<Entry>& entries, uint64_t serial) {
    return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.serial == serial; });
}

} // namespace

RunLoop::~RunLoop() {
    for (const Timer& timer : timers_) timer.handler->release();
    for (const Watch& watch : fds_) watch.handler->release();
}

// --- IRunLoop ------------------------------------------------------------------------------------

tresult VST3_CALL RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    const bool again =
        std::any_of(fds_.begin(), fds_.end(), [&](const Watch& w) { return w.handler == handler && w.fd == fd; });
    if (again) return kInvalidArgument;
    handler->addRef();
    fds_.push_back({next_serial_++, handler, fd});
    return kResultOk;
}

tresult VST3_CALL RunLoop::unregisterEventHandler(IEventHandler* handler) {
    if (!handler || find_handler(fds_, handler) == fds_.end()) return kInvalidArgument;
    for (auto it = find_handler(fds_, handler); it != fds_.end(); it = find_handler(fds_, handler)) {
        fds_.erase(it);
        handler->release();
    }
    return kResultOk;
}

tresult VST3_CALL RunLoop::registerTimer(ITimerHandler* handler, linux_run_loop::TimerInterval milliseconds) {
    if (!handler || find_handler(timers_, handler) != timers_.end()) return kInvalidArgument;
    const Clock::duration interval =
        std::max<Clock::duration>(std::chrono::milliseconds(milliseconds), shortest_interval);
    handler->addRef();
    timers_.push_back({next_serial_++, handler, interval, Clock::now() + interval});
    return kResultOk;
}

tresult VST3_CALL RunLoop::unregisterTimer(ITimerHandler* handler) {
    const auto it = find_handler(timers_, handler);
    if (!handler || it == timers_.end()) return kInvalidArgument;
    timers_.erase(it);
    handler->release();
    return kResultOk;
}

// --- The host's side -----------------------------------------------------------------------------

int RunLoop::poll_once(int timeout_ms) {
    wait_for_descriptors(wait_ms(timeout_ms));
    // Timers first; then the descriptors as they are now, since a timer may have read them dry.
    const int timer_calls = call_due_timers();
    return timer_calls + call_readable(wait_for_descriptors(0));
}

int RunLoop::run_for(int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    int calls = 0;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        calls += poll_once(int(std::max<int64_t>(left.count(), 0)));
    } while (Clock::now() < end);
    return calls;
}

bool RunLoop::run_until(const std::function<bool()>& done, int max_milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(max_milliseconds);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return done();
        poll_once(int(left.count()));
    }
    return true;
}

std::vector<linux_run_loop::TimerInterval> RunLoop::timer_intervals() const {
    std::vector<linux_run_loop::TimerInterval> intervals;
    for (const Timer& timer : timers_)
        intervals.push_back(linux_run_loop::TimerInterval(
            std::chrono::duration_cast<std::chrono::milliseconds>(timer.interval).count()));
    return intervals;
}

std::vector<FileDescriptor> RunLoop::event_fds() const {
    std::vector<FileDescriptor> fds;
    for (const Watch& watch : fds_) fds.push_back(watch.fd);
    return fds;
}

// Until the next timer is due, at most `timeout_ms`, never negative.
int RunLoop::wait_ms(int timeout_ms) const {
    Clock::duration wait = std::chrono::milliseconds(std::max(timeout_ms, 0));
    const Clock::time_point now = Clock::now();
    for (const Timer& timer : timers_) wait = std::min(wait, std::max(timer.due - now, Clock::duration::zero()));
    // poll() counts whole milliseconds: round up, so a timer is not polled for again before it is due.
    return int(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

// Waits up to `timeout_ms` for any registered descriptor; returns the ready ones.
std::vector<RunLoop::Watch> RunLoop::wait_for_descriptors(int timeout_ms) {
    std::vector<pollfd> polled;
    for (const Watch& watch : fds_) polled.push_back({watch.fd, POLLIN, 0});
    std::vector<Watch> ready;
    if (poll(polled.data(), nfds_t(polled.size()), timeout_ms) <= 0) return ready;
    // A descriptor closed while registered (POLLNVAL) is the plug-in's fault; calling it would spin.
    for (std::size_t i = 0; i < polled.size(); ++i)
        if (polled[i].revents & ready_events) ready.push_back(fds_[i]);
    return ready;
}

int RunLoop::call_due_timers() {
    const Clock::time_point now = Clock::now();
    std::vector<Timer> due;
    for (const Timer& timer : timers_)
        if (timer.due <= now) due.push_back(timer);
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    int calls = 0;
    for (const Timer& was_due : due) {
        const auto it = find_serial(timers_, was_due.serial);
        if (it == timers_.end()) continue; // unregistered by an earlier callback of this turn
        it->due += it->interval;
        if (it->due <= now) it->due = now + it->interval; // fallen behind: no burst of catch-up calls
        ITimerHandler* handler = it->handler;
        handler->addRef(); // the callback may unregister itself
        handler->onTimer();
        handler->release();
        ++calls;
    }
    timer_calls_ += calls;
    return calls;
}

int RunLoop::call_readable(const std::vector<Watch>& ready) {
    int calls = 0;
    for (const Watch& was_ready : ready) {
        const auto it = find_serial(fds_, was_ready.serial);
        if (it == fds_.end()) continue;
        IEventHandler* handler = it->handler;
        handler->addRef();
        handler->onFDIsSet(was_ready.fd);
        handler->release();
        ++calls;
    }
    fd_calls_ += calls;
    return calls;
}

} // namespace vst3::hosting
