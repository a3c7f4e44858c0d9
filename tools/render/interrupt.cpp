#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace stavel::render {

namespace {

std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler stores into it");

extern "C" void note_signal(int signal_number) {
    int none = 0;
    pending_signal.compare_exchange_strong(none, signal_number); // the first signal names the stop
}

std::string signal_name(int signal_number) {
    switch (signal_number) {
    case SIGINT: return "interrupted (SIGINT)";
    case SIGTERM: return "terminated (SIGTERM)";
    case SIGHUP: return "hung up (SIGHUP)";
    }
    return "stopped by signal " + std::to_string(signal_number);
}

} // namespace

Interrupted::Interrupted(int signal_number) : RenderError(signal_name(signal_number)), signal_(signal_number) {}

void catch_interrupts() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: blocking calls return EINTR and look at the note
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    // A reader that goes away (a closed pipe) shows as EPIPE from write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

int interrupt_signal() { return pending_signal.load(std::memory_order_relaxed); }

void stop_if_interrupted() {
    if (const int s = interrupt_signal()) throw Interrupted(s);
}

} // namespace stavel::render
