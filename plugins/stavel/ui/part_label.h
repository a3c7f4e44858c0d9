#pragma once
// What a part is called under its slot in the history: the name of the note that began it (a part
// at a MIDI note: "E1", "F#2"), its bar and beat (a grid part, four beats to the bar: "12.3"), or
// else its number.

#include "core/snapshot.h"

namespace stavel {

void part_label(const PartRecord& part, char (&text)[16]);

} // namespace stavel
