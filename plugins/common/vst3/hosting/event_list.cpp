/*
 * Gives bounds-checked access to the stored events and builds note events ready to be added.
 */
#include "hosting/event_list.h"

namespace vst3::hosting {

tresult VST3_CALL EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= int32(events_.size())) return kInvalidArgument;
    e = events_[std::size_t(index)];
    return kResultOk;
}

tresult VST3_CALL EventList::addEvent(Event& e) {
    events_.push_back(e);
    return kResultOk;
}

Event note_on_event(int32 offset, int16 pitch, float velocity, int16 channel) {
    // Zeroing first leaves the bus index at 0 and clears whatever isn't set below.
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
    return e;
}

Event note_off_event(int32 offset, int16 pitch, float velocity, int16 channel) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    // The order differs from noteOn: velocity comes third here and fourth there.
    e.noteOff = {channel, pitch, velocity, -1, 0.0f};
    return e;
}

} // namespace vst3::hosting
