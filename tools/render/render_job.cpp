#include "render_job.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio_guard.h"
#include "chart_svg.h"
#include "core/level_math.h"
#include "core/leveller.h"
#include "detected_notes.h"
#include "input_copy.h"
#include "interrupt.h"
#include "midi_file.h"
#include "midi_writer.h"
#include "output_meter.h"
#include "output_set.h"
#include "part_report.h"
#include "render_error.h"
#include "render_loop.h"
#include "run_warnings.h"

namespace stavel::render {

std::vector<NamedPath> output_paths(const RenderOptions& o) {
    std::vector<NamedPath> out;
    if (!o.output.empty()) out.push_back({"the output", o.output});
    if (o.write_midi) out.push_back({"--write-midi", *o.write_midi});
    if (o.report_csv) out.push_back({"--report-csv", *o.report_csv});
    if (o.report_json) out.push_back({"--report-json", *o.report_json});
    if (o.chart_svg) out.push_back({"--chart", *o.chart_svg});
    return out;
}

std::vector<NamedPath> input_paths(const RenderOptions& o) {
    std::vector<NamedPath> in{{"the input", o.input}};
    if (o.midi_path) in.push_back({"--midi", *o.midi_path});
    if (o.plugin_path) in.push_back({"--plugin", *o.plugin_path});
    return in;
}

Spread spread_of(const std::vector<PartRow>& parts) {
    double n = 0.0, sum_in = 0.0, sq_in = 0.0, sum_out = 0.0, sq_out = 0.0;
    for (const PartRow& p : parts) {
        if (p.below_gate) continue;
        const double in = p.loudness_in, out = p.loudness_out;
        n += 1.0;
        sum_in += in;
        sq_in += in * in;
        sum_out += out;
        sq_out += out * out;
    }
    Spread s{std::nan(""), std::nan(""), std::size_t(n)};
    if (n < 2.0) return s;
    const auto deviation = [n](double sum, double sq) {
        const double mean = sum / n;
        return std::sqrt(std::max(sq / n - mean * mean, 0.0));
    };
    s.before = deviation(sum_in, sq_in);
    s.after = deviation(sum_out, sq_out);
    return s;
}

namespace {

std::string in_quotes(const std::string& name) { return "'" + name + "'"; }

// The plug-in instances of a run: the built-in one always (its engine gives the part report); with
// a .clap file, that plug-in beside it on the same input, and its audio is what gets written.
struct Sessions {
    PluginSession built_in;
    std::unique_ptr<PluginSession> external;

    void set(const std::string& id, const std::string& text) {
        built_in.set_parameter(id, text);
        if (external) external->set_parameter(id, text);
    }
    PluginSession& written() { return external ? *external : built_in; }
};

// Settings that contradict the parts the command line chose; with --detect the command line
// chooses them itself.
void check_the_parts(const RenderOptions& options, const Settings& s, RenderResult& result) {
    if (s.source == Source::Midi && !options.midi_path)
        throw UsageError("--set source=MIDI follows MIDI notes: give them with --midi FILE.mid");
    if (s.segment == Segment::Notes) {
        if (options.tempo_bpm)
            result.warnings.push_back(
                "--tempo has no effect with parts from notes (it sets the grid of --set segment=Grid)");
        if (options.playing)
            result.warnings.push_back(
                "--playing has no effect with parts from notes (it places the grid of --set segment=Grid)");
    }
    if (options.midi_path && s.source != Source::Midi)
        result.warnings.push_back("the MIDI notes reach the plug-in, but only --set source=MIDI makes it follow them");
    else if (options.midi_path && s.segment != Segment::Notes)
        result.warnings.push_back("with parts from the grid, MIDI notes start no parts (add --set segment=Notes)");
}

// Step 1, plan: mistakes in what was typed show before any file is opened; the settings go to
// the plug-ins (with --detect, the route the found notes take to them) and are read back typed.
void plan_run(const RenderOptions& options, Sessions& sessions, RenderResult& result) {
    check_distinct_files(input_paths(options), output_paths(options));
    refuse_audio_as_other_output(output_paths(options));
    if (!options.output.empty())
        check_output_type(options.output, options.format.value_or(SampleFormat::Int24)); // every type takes 24-bit
    for (const auto& [id, text] : options.settings) sessions.built_in.set_parameter(id, text);
    if (!options.detect) check_the_parts(options, sessions.built_in.settings(), result);
    if (options.plugin_path) {
        sessions.external = std::make_unique<PluginSession>(*options.plugin_path);
        for (const auto& [id, text] : options.settings) sessions.external->set_parameter(id, text);
    }
    if (options.detect)
        for (const auto& [id, text] : {std::pair{"source", "MIDI"}, std::pair{"segment", "Notes"}})
            sessions.set(id, text);
    result.settings = sessions.built_in.settings();
    result.parameters = sessions.written().parameters();
    result.playing = options.playing;
    result.levelled = !options.output.empty();
}

void describe_input(const RenderOptions& options, const AudioReader& reader, RenderResult& result) {
    result.sample_rate = reader.sample_rate();
    result.channels = reader.channels();
    result.frames = reader.frames();
    result.format = options.format.value_or(reader.natural_format());
    if (!options.format && result.levelled) {
        // An input format the output type cannot hold (float or 32-bit in FLAC) goes there as 24-bit.
        try {
            check_output_type(options.output, result.format);
        } catch (const RenderError&) { result.format = SampleFormat::Int24; }
    }
}

bool only_the_note_map(const RenderOptions& o) {
    return o.write_midi && o.output.empty() && !o.report_csv && !o.report_json && !o.chart_svg;
}

// The notes the plug-in follows, and the frames already shown in the progress.
struct NoteInput {
    MidiFile midi;
    uint64_t analysed_frames = 0;
};

// Step 2, detect: the notes of the whole file (--detect), else those of --midi, if any. With a
// levelling pass to follow, which takes about as long again with the lookahead (under 0.2 s) on
// top, the bar counts both, so it never steps back when the pass begins.
NoteInput take_notes(const RenderOptions& options, const InputCopy& input, bool levelling_follows,
                     const ProgressFn& progress, RenderResult& result) {
    NoteInput notes;
    if (options.midi_path) notes.midi = read_midi_file(*options.midi_path);
    if (options.detect) {
        const DetectedNotes found = detect_notes_in_file(
            input.path(),
            [&](uint64_t done, uint64_t total, uint32_t rate) {
                stop_if_interrupted();
                if (progress) progress(done, levelling_follows ? 2 * total + rate / 5 : total, rate);
            },
            input.name());
        notes.analysed_frames = found.frames;
        notes.midi = midi_of_notes(found);
        result.notes_found = found.notes.size();
        // With no levelling pass to count them, the finder's reading says so.
        if (!levelling_follows && found.non_finite_samples)
            result.warnings.push_back(non_finite_warning(input.name(), found.non_finite_samples, "the note finder"));
        if (found.notes.empty())
            result.warnings.push_back(
                "no notes found in " + in_quotes(input.name()) +
                " (silence, steady noise or hum?): nothing was levelled, the output is the input");
    }
    result.midi_notes = notes.midi.notes.size();
    result.tempo_bpm = options.tempo_bpm.value_or(notes.midi.first_tempo_bpm.value_or(120.0));
    return notes;
}

// Every output of the run, opened as hidden temporary files before any work, so that a bad
// destination shows first; they are put in place only when everything has succeeded.
struct RunOutputs {
    std::optional<AudioWriter> audio;
    std::optional<TextFileWriter> csv, json, chart, midi;

    std::vector<OutputFile*> files() {
        std::vector<OutputFile*> out;
        if (audio) out.push_back(&audio->output());
        for (auto* text : {&csv, &json, &chart, &midi})
            if (*text) out.push_back(&(*text)->output());
        return out;
    }
};

void open_outputs(const RenderOptions& o, const AudioReader& reader, const RenderResult& r, RunOutputs& out) {
    if (r.levelled)
        out.audio.emplace(o.output, r.channels, r.sample_rate, r.format, o.rules, &reader.metadata(), reader.frames());
    if (o.report_csv) out.csv.emplace(*o.report_csv, o.rules);
    if (o.report_json) out.json.emplace(*o.report_json, o.rules);
    if (o.chart_svg) out.chart.emplace(*o.chart_svg, o.rules);
    if (o.write_midi) out.midi.emplace(*o.write_midi, o.rules);
}

void activate(Sessions& sessions, const InputCopy& input, const RenderResult& r) {
    try {
        sessions.built_in.activate(r.sample_rate, r.channels, max_block_frames);
        if (sessions.external) sessions.external->activate(r.sample_rate, r.channels, max_block_frames);
    } catch (const RenderError& e) { throw RenderError("cannot level " + in_quotes(input.name()) + ": " + e.what()); }
}

// What the pass found, into the result, with what the user should know of it.
void take_outcome(PassOutcome&& pass, const RenderOptions& options, const NoteInput& notes, const AudioReader& reader,
                  const std::string& name, RenderResult& result) {
    const uint64_t announced = std::max(reader.announced_frames().value_or(0), result.frames);
    if (pass.input_frames < announced)
        result.warnings.push_back(cut_short_warning(name, announced, pass.input_frames, result.sample_rate));
    result.frames = pass.input_frames;
    result.parts = std::move(pass.parts);
    result.spread = spread_of(result.parts);
    result.differing_samples = pass.differing_samples;
    if (pass.non_finite_samples) result.warnings.push_back(non_finite_warning(name, pass.non_finite_samples));
    if (options.midi_path && pass.notes_within == 0)
        result.warnings.push_back(midi_outside_warning(*options.midi_path, notes.midi, result));
    if (result.clipped_samples) result.warnings.push_back(clipping_warning(result));
    if (options.plugin_path && result.differing_samples)
        result.warnings.push_back("the .clap's output differs from the built-in plug-in in " +
                                  std::to_string(result.differing_samples) +
                                  " samples; the part report describes the built-in plug-in");
}

// Step 3, run: the levelling pass over the whole file.
PassOutcome run_pass(Sessions& sessions, AudioReader& reader, RunOutputs& outputs, const NoteInput& notes,
                     const RenderOptions& options, const ProgressFn& progress, RenderResult& result) {
    const Leveller& engine = *sessions.built_in.engine();
    const Settings& s = result.settings;
    result.span_samples = uint32_t(engine.lengths().span);
    result.latency_samples = sessions.written().latency_samples();
    std::optional<OutputMeter> meter;
    if (options.measure_output)
        meter.emplace(float(result.sample_rate), result.channels, s.measure_from, engine.lengths(),
                      db_to_linear(s.output), s.bypass, s.segment == Segment::Notes && s.source == Source::Audio);
    LevellingPass pass{sessions.built_in,
                       sessions.external.get(),
                       reader,
                       outputs.audio ? &*outputs.audio : nullptr,
                       meter ? &*meter : nullptr,
                       notes_at_frames(notes.midi, result.sample_rate),
                       s,
                       result.tempo_bpm,
                       result.playing};
    const uint64_t before = notes.analysed_frames;
    PassOutcome outcome = run_levelling_pass(pass, [&](uint64_t done, uint64_t total) {
        if (progress) progress(before + done, before + total, result.sample_rate);
    });
    reader.close();
    if (outputs.audio) {
        result.clipped_samples = outputs.audio->clipped_samples();
        result.peak = outputs.audio->peak();
    }
    return outcome;
}

// Step 4, commit: the reports are written, and all the outputs put in place together, or none.
void commit_outputs(RunOutputs& outputs, const MidiFile& midi, RenderResult& result) {
    if (outputs.csv) outputs.csv->write(report_csv(result));
    if (outputs.json) outputs.json->write(report_json(result));
    if (outputs.chart) outputs.chart->write(chart_svg(result));
    if (outputs.midi) outputs.midi->write(smf_bytes(midi, result.tempo_bpm, result.sample_rate));
    if (outputs.audio) outputs.audio->finish();
    const std::vector<OutputFile*> files = outputs.files();
    put_in_place(files);
    // What the replaced files could not keep, as warnings.
    for (const OutputFile* o : files)
        for (const std::string& note : o->notes()) result.warnings.push_back(note);
}

} // namespace

RenderResult render_file(const RenderOptions& options, const ProgressFn& progress) {
    RenderResult result;
    result.input = options.input;
    result.output = options.output;
    result.plugin_path = options.plugin_path;
    Sessions sessions;
    plan_run(options, sessions, result);

    // Standard input or a pipe is read once, into a copy every pass reads alike.
    const InputCopy input(options.input);
    AudioReader reader(input.path(), input.name());
    describe_input(options, reader, result);
    RunOutputs outputs;
    if (only_the_note_map(options)) {
        open_outputs(options, reader, result, outputs);
        const NoteInput notes = take_notes(options, input, false, progress, result);
        commit_outputs(outputs, notes.midi, result);
        return result;
    }
    activate(sessions, input, result);
    open_outputs(options, reader, result, outputs);
    const NoteInput notes = take_notes(options, input, true, progress, result);
    take_outcome(run_pass(sessions, reader, outputs, notes, options, progress, result), options, notes, reader,
                 input.name(), result);
    commit_outputs(outputs, notes.midi, result);
    return result;
}

} // namespace stavel::render
