/*
 * Appends each call to one list and reads it back, with every access under the same mutex.
 */
#include "hosting/component_handler.h"

#include <algorithm>

namespace vst3::hosting {

tresult ComponentHandler::record(const HandlerCall& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    return kResultOk;
}

// The copy is made while the lock is held, so the caller can walk it while other threads go on
// recording.
std::vector<HandlerCall> ComponentHandler::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int ComponentHandler::count(HandlerCall::Kind kind) const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(calls_.begin(), calls_.end(), [kind](const HandlerCall& c) { return c.kind == kind; }));
}

void ComponentHandler::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

} // namespace vst3::hosting
