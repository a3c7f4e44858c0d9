#pragma once
// What a run tells the user about its input and output, with the figures measured: a file cut
// short, samples that are not numbers, a MIDI file that misses the audio, clipping.

#include <cstdint>
#include <string>

#include "midi_file.h"
#include "render_job.h"

namespace stavel::render {

// The header announced more frames than the file holds.
std::string cut_short_warning(const std::string& name, uint64_t announced, uint64_t held, uint32_t sample_rate);

// NaN or infinite input samples, which the plug-in takes as silence.
// `taker`: what took them as silence ("the plug-in", "the note finder").
std::string non_finite_warning(const std::string& name, uint64_t samples, const std::string& taker = "the plug-in");

// No note-on of `midi` lies within the audio (another take's file, or one that starts later in
// the song); says whether no part was levelled at all.
std::string midi_outside_warning(const std::string& midi_path, const MidiFile& midi, const RenderResult& result);

// Samples clipped on the way to an integer format: by how much, and what avoids it.
std::string clipping_warning(const RenderResult& result);

} // namespace stavel::render
