#pragma once
// Keeps a report, chart or MIDI file from landing on a recording: `--chart take.wav take_lev.wav`
// (the chart's name forgotten, so the take became the chart) is refused before anything is
// written, as is any of those outputs under an audio file's name.

#include <string>
#include <vector>

#include "output_file.h"

namespace stavel::render {

// Whether the file holds audio, judged by its first bytes (RIFF/WAVE, RF64, W64, FLAC, Ogg,
// AIFF, AU, CAF, ID3) or by libsndfile opening it. False for a missing or unreadable file.
bool holds_audio(const std::string& path);

// Throws UsageError for an output of `outputs` other than "the output" (the levelled audio) that
// is an existing audio file or has an audio file's extension, naming the probable slip.
void refuse_audio_as_other_output(const std::vector<NamedPath>& outputs);

} // namespace stavel::render
