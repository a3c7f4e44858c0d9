#pragma once
// A Standard MIDI File writer for the renderer, the counterpart of the reader in midi_file.h:
// format 0, one track, one tempo, note on/off messages in time order.

#include <string>

#include "midi_file.h"

namespace stavel::render {

// The file's bytes. Times go through the tempo at 2 ticks per sample where the 32767 ticks a
// quarter note can hold allow it, so reading the file back gives every note's sample frame again.
// A note-on of velocity 0 is written as a note-off.
std::string smf_bytes(const MidiFile& midi, double tempo_bpm, double sample_rate);

} // namespace stavel::render
