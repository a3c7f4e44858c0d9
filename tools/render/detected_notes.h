#pragma once
// The notes of a whole audio file, found before it is levelled: the note finder over the mean of
// the file's channels, and those notes as the MIDI note input the plug-in follows.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "midi_file.h"
#include "note_finder.h"

namespace stavel::render {

struct DetectedNotes {
    uint32_t sample_rate = 0;
    uint64_t frames = 0;
    uint64_t non_finite_samples = 0; // NaN or infinite, which the finder takes as 0
    std::vector<notes::FoundNote> notes;
};

// Called after every chunk read, with the frames analysed so far and the file's frames.
using AnalysisProgressFn = std::function<void(uint64_t frames_done, uint64_t frames_total, uint32_t sample_rate)>;

// Throws RenderError when the file cannot be read. `name`, when given, stands for it in messages.
DetectedNotes detect_notes_in_file(const std::string& path, const AnalysisProgressFn& progress = {},
                                   const std::string& name = "");

// MIDI velocity from a note's level: 127 at -3 dB (a full-scale sine), 1 at -63 dB, in equal
// steps of dB between.
uint8_t velocity_of_level(float level_db);

// A note-on at every start and a note-off at every end (an end before a start on the same frame),
// on channel 1.
MidiFile midi_of_notes(const DetectedNotes& detected);

} // namespace stavel::render
