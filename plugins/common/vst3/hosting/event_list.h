#pragma once
// The note events a host hands to process() on an event bus, in the order they were added.

#include <vector>

#include "hosting/host_object.h"

namespace vst3::hosting {

class EventList final : public HostObject<IEventList> {
public:
    int32 VST3_CALL getEventCount() override { return int32(events_.size()); }
    tresult VST3_CALL getEvent(int32 index, Event& e) override;
    tresult VST3_CALL addEvent(Event& e) override;

    void add(const Event& e) { events_.push_back(e); }
    void clear() { events_.clear(); }
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
};

// Note events on event bus 0, `offset` frames into the block.
Event note_on_event(int32 offset, int16 pitch, float velocity, int16 channel = 0);
Event note_off_event(int32 offset, int16 pitch, float velocity = 0.0f, int16 channel = 0);

} // namespace vst3::hosting
