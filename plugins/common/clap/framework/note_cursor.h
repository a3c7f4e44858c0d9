#pragma once
// Walks the note events of one (sub-)block: CLAP note on, off and choke, and MIDI 1.0 note
// messages, on the note input port. Everything else (other spaces, other types, other ports,
// malformed sizes) is passed over. Allocation-free; audio thread.

#include <cstdint>

#include "abi/events.h"

namespace clapfw {

enum class NoteKind : uint8_t { On, Off, Choke };

struct NoteMessage {
    uint32_t time = 0; // frame within the block
    NoteKind kind = NoteKind::On;
    int16_t key = -1; // -1: every key (off and choke only)
    int16_t channel = -1;
    double velocity = 0.0; // 0..1; a note-on with velocity 0 is a note-off in MIDI terms
};

class NoteCursor {
public:
    NoteCursor() = default;
    // Events [first, last) of `events`; times are shifted by -offset and limited to [0, frames).
    NoteCursor(const clap::InputEvents* events, uint32_t first, uint32_t last, uint32_t offset, uint32_t frames)
        : events_(events), next_(first), last_(last), offset_(offset), frames_(frames) {}

    bool next(NoteMessage& out);

private:
    const clap::InputEvents* events_ = nullptr;
    uint32_t next_ = 0, last_ = 0, offset_ = 0, frames_ = 0;
};

// Decodes one event into a note message; false when it is not a note for our input port.
bool decode_note(const clap::EventHeader* event, NoteMessage& out);

} // namespace clapfw
