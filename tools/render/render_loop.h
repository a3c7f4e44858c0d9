#pragma once
// The levelling pass of a render: the file block by block through the built-in plug-in (and a
// .clap beside it, on the same input), the MIDI notes as note events at their frames, every part
// the engine closes, and the written plug-in's audio to the output and its meter. The lookahead is
// dropped before the file's first frame and flushed out with silence after its last, so the
// output lines up sample for sample with the input.

#include <cstdint>
#include <functional>
#include <vector>

#include "audio_file.h"
#include "core/settings.h"
#include "midi_file.h"
#include "output_meter.h"
#include "plugin_session.h"
#include "render_job.h"

namespace stavel::render {

// The longest block the sessions are activated for.
inline constexpr uint32_t max_block_frames = 4096;

// A MIDI note at the input frame where it reaches the plug-in.
struct TimedNote {
    uint64_t frame;
    MidiNote note;
};

std::vector<TimedNote> notes_at_frames(const MidiFile& midi, uint32_t sample_rate);

// Everything the pass reads and writes; the sessions are active.
struct LevellingPass {
    PluginSession& built_in;
    PluginSession* external = nullptr; // its audio is the one written
    AudioReader& reader;
    AudioWriter* writer = nullptr; // null: no audio output
    OutputMeter* meter = nullptr;  // null: the written file is not measured
    std::vector<TimedNote> notes;
    Settings settings; // the built-in plug-in's, for the parts Range holds back
    double tempo_bpm = 120.0;
    bool playing = false;
};

struct PassOutcome {
    uint64_t input_frames = 0;       // read; fewer than the header announced when the file ends early
    uint64_t non_finite_samples = 0; // NaN or infinite input samples, which the plug-in takes as 0
    uint64_t notes_within = 0;       // note-ons inside the input's frames
    uint64_t differing_samples = 0;  // with a .clap: written samples unlike the built-in plug-in's
    std::vector<PartRow> parts;      // in input time, within the file
};

// Called after every block with the frames handed to the plug-in so far and in all.
using PassProgressFn = std::function<void(uint64_t frames_done, uint64_t frames_total)>;

// Throws RenderError (or Interrupted) from reading, writing or the plug-in.
PassOutcome run_levelling_pass(LevellingPass& pass, const PassProgressFn& progress);

// Whether Range keeps the gain of a part over the gate short of the one that reaches the target
// (times Amount), as the engine decides it; never when bypassed.
bool held_back_by_range(float loudness_in, const Settings& settings);

} // namespace stavel::render
