#pragma once
// Levels one audio file with Stavel: reads it block by block, runs the plug-in over it (and, with
// a .clap file, that plug-in too, side by side), drops the lookahead at the start and flushes it
// with silence at the end so that the output lines up sample for sample with the input, and
// writes the levelled file and the optional report and chart.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio_file.h"
#include "core/settings.h"
#include "core/stereo_frame.h"
#include "output_file.h"
#include "plugin_session.h"

namespace stavel::render {

struct RenderOptions {
    std::string input;
    std::string output;
    std::vector<std::pair<std::string, std::string>> settings; // id, value text; applied in order
    std::optional<std::string> midi_path;
    std::optional<double> tempo_bpm;    // else the MIDI file's first tempo, else 120
    bool playing = false;               // the host transport plays from beat 0 at the file's start
    std::optional<SampleFormat> format; // else the input's own, when the writer offers it
    std::optional<std::string> report_csv;
    std::optional<std::string> report_json;
    std::optional<std::string> chart_svg;
    std::optional<std::string> plugin_path; // render through this .clap instead of the built-in plug-in
    // Find the notes of the whole file first and level at them through the plug-in's MIDI note path.
    bool detect = false;
    std::optional<std::string> write_midi; // the notes found, as a Standard MIDI File
    // Measure each part's loudness in the written file ("out", and the spread after levelling);
    // when false they stay NaN.
    bool measure_output = true;
    OutputRules rules; // for every output
};

// Every file the run writes, with the option that names it, for the same-file checks.
std::vector<NamedPath> output_paths(const RenderOptions& options);
// Every file the run reads.
std::vector<NamedPath> input_paths(const RenderOptions& options);

// One closed part, in input time.
struct PartRow {
    int64_t start_frame = 0;  // input frame of the part's first sample; negative: before the file
    float loudness_in = 0.0f; // LUFS over the part's first 100 ms
    float gain_db = 0.0f;     // gain given; for a part below the gate, the kept previous gain
    bool below_gate = false;
    StereoFrame lead_in{}; // the DC level of the input the part's measurement started on
    // LUFS of the written file over the same frames, measured the same way (NaN until measured).
    float loudness_out = std::numeric_limits<float>::quiet_NaN();
    // Over the gate, but Range stopped its gain short of the one that reaches the target.
    bool held_back = false;
};

// Loudness of a silent part: the measurement's power floor lies far below.
inline constexpr float silent_below_lufs = -150.0f;

// Population standard deviation of the parts over the gate, before and after levelling (dB),
// from their measured loudness in and out; NaN under two parts.
struct Spread {
    double before;
    double after;
    std::size_t parts_over_gate = 0;
};
Spread spread_of(const std::vector<PartRow>& parts);

struct RenderResult {
    std::string input, output;
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    uint64_t frames = 0;
    SampleFormat format = SampleFormat::Float32;
    uint32_t latency_samples = 0; // compensated
    uint32_t span_samples = 0;    // the tracker span: how far the measurement lags the input
    double tempo_bpm = 120.0;
    bool playing = false;
    std::size_t midi_notes = 0;
    std::optional<std::size_t> notes_found; // with detection: the notes the finder found
    bool levelled = true;                   // false when no output file was asked for
    std::vector<ParameterText> parameters;  // in force while rendering, as the written plug-in shows them
    Settings settings;                      // the same, as the built-in plug-in's engine reads them
    std::vector<PartRow> parts;
    Spread spread;
    uint64_t clipped_samples = 0;
    float peak = 0.0f; // largest magnitude written, before any clipping
    std::optional<std::string> plugin_path;
    uint64_t differing_samples = 0; // with a .clap: output samples that differ from the built-in plug-in
    std::vector<std::string> warnings;
};

// Called after every block, with the frames handed to the plug-in and the frames it will take in
// all (the file and the flushed lookahead).
using ProgressFn = std::function<void(uint64_t frames_done, uint64_t frames_total, uint32_t sample_rate)>;

// Throws RenderError (UsageError for a mistake in the options, Interrupted on a signal); on any
// error no output file (audio, report, chart or MIDI) is left behind and no existing one is
// changed (the outputs are put in place together, by put_in_place; only a rename or an in-place
// write that fails after every check passed can leave some replaced, and its message names
// them). With no output path nothing is written but the reports and the MIDI file; with neither
// reports nor an output path the engine does not run at all. An input read only once (standard
// input, a pipe) is copied first (InputCopy), so every mode reads it as a file.
RenderResult render_file(const RenderOptions& options, const ProgressFn& progress = {});

} // namespace stavel::render
