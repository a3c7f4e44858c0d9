/*
 * Turns raw host events into NoteMessage values for one block or sub-block. NoteCursor::next pulls
 * events in list order, lets decode_note filter and translate each, then fills in the
 * block-relative time, which decode_note leaves alone.
 */
#include "framework/note_cursor.h"

namespace clapfw {

bool decode_note(const clap::EventHeader* event, NoteMessage& out) {
    if (!event || event->space_id != clap::core_event_space) return false;
    switch (event->type) {
    case clap::event_note_on:
    case clap::event_note_off:
    case clap::event_note_choke: {
        // The size is checked before the cast, so a short event is never read past its end.
        if (event->size < sizeof(clap::NoteEvent)) return false;
        const auto* note = reinterpret_cast<const clap::NoteEvent*>(event);
        if (note->port_index != 0 && note->port_index != -1) return false;
        if (note->key < -1 || note->key > 127) return false;
        out.kind = event->type == clap::event_note_on    ? NoteKind::On
                   : event->type == clap::event_note_off ? NoteKind::Off
                                                         : NoteKind::Choke;
        // By now out.kind is already written, so out is meaningful only after a true result.
        if (out.kind == NoteKind::On && note->key < 0) return false; // a note-on needs a key
        out.key = note->key;
        out.channel = note->channel;
        // NaN is the one value unequal to itself; it becomes 0.
        out.velocity = note->velocity == note->velocity ? note->velocity : 0.0;
        return true;
    }
    case clap::event_midi: {
        if (event->size < sizeof(clap::MidiEvent)) return false;
        const auto* midi = reinterpret_cast<const clap::MidiEvent*>(event);
        if (midi->port_index != 0) return false;
        const uint8_t status = midi->data[0] & 0xf0;
        if (status != 0x80 && status != 0x90) return false;
        out.key = static_cast<int16_t>(midi->data[1] & 0x7f);
        out.channel = static_cast<int16_t>(midi->data[0] & 0x0f);
        out.velocity = double(midi->data[2] & 0x7f) / 127.0;
        // A 0x90 message with velocity 0 stays On here, with velocity 0.0.
        out.kind = status == 0x90 ? NoteKind::On : NoteKind::Off;
        return true;
    }
    default: return false;
    }
}

bool NoteCursor::next(NoteMessage& out) {
    while (events_ && next_ < last_) {
        const clap::EventHeader* event = events_->get(events_, next_++);
        if (!decode_note(event, out)) continue;
        const uint32_t t = event->time > offset_ ? event->time - offset_ : 0;
        // With offset 64 and 32 frames, time 70 gives 6, 50 gives 0 and 100 gives 31. Zero frames
        // is handled apart because frames_ - 1 would wrap.
        out.time = frames_ == 0 ? 0 : (t < frames_ ? t : frames_ - 1);
        return true;
    }
    return false;
}

} // namespace clapfw
