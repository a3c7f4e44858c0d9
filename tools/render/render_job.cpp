#include "render_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio_guard.h"
#include "chart_svg.h"
#include "core/level_math.h"
#include "core/leveller.h"
#include "detected_notes.h"
#include "input_copy.h"
#include "interrupt.h"
#include "io_threads.h"
#include "midi_file.h"
#include "midi_writer.h"
#include "output_meter.h"
#include "output_set.h"
#include "part_report.h"
#include "render_error.h"

namespace stavel::render {

using clapfw::hosting::InputEventList;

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

// MIDI notes as host note events at input frames.
struct TimedNote {
    uint64_t frame;
    MidiNote note;
};

std::vector<TimedNote> notes_at_frames(const MidiFile& midi, uint32_t sample_rate) {
    std::vector<TimedNote> out;
    out.reserve(midi.notes.size());
    for (const MidiNote& n : midi.notes) out.push_back({uint64_t(std::llround(n.seconds * double(sample_rate))), n});
    return out; // already in time order
}

void add_note_events(InputEventList& events, const std::vector<TimedNote>& notes, std::size_t& next,
                     uint64_t block_start, uint32_t frames) {
    while (next < notes.size() && notes[next].frame < block_start + frames) {
        const TimedNote& t = notes[next++];
        const auto time = uint32_t(t.frame - block_start);
        if (t.note.on)
            events.add(clapfw::hosting::note_event(clap::event_note_on, time, t.note.key, t.note.velocity / 127.0,
                                                   t.note.channel));
        else events.add(clapfw::hosting::note_event(clap::event_note_off, time, t.note.key, 0.0, t.note.channel));
    }
}

std::string text_of(const std::vector<ParameterText>& params, const char* id) {
    for (const ParameterText& p : params)
        if (p.id == id) return p.text;
    return "";
}

// The transport a delay-compensating host gives while it plays the file from beat 0: it reads the
// file one latency ahead, so the block whose input starts at file frame `input_frame` is heard, and
// reported, `latency` frames earlier in the song.
clap::TransportEvent host_transport(uint64_t input_frame, uint32_t latency, const RenderResult& r) {
    const double heard_beats = (double(input_frame) - double(latency)) / double(r.sample_rate) * r.tempo_bpm / 60.0;
    return clapfw::hosting::transport_event(0, r.tempo_bpm, r.playing, heard_beats);
}

// The per-block buffers of one plug-in instance, processed in place.
struct Lane {
    PluginSession* session;
    std::vector<std::vector<float>> channels;
    uint32_t latency = 0;
};

} // namespace

namespace {

std::string db_text(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", db);
    return text;
}

// What the replaced files could not keep, as warnings.
void add_notes_of(const std::vector<OutputFile*>& outputs, RenderResult& result) {
    for (const OutputFile* o : outputs)
        for (const std::string& note : o->notes()) result.warnings.push_back(note);
}

// Samples clipped on the way to an integer format: by how much, and what avoids it.
std::string clipping_warning(const RenderResult& r, double output_db) {
    const double peak_db = 20.0 * std::log10(double(r.peak));
    // The trim that brings the peak to full scale, rounded down to the 0.1 dB a user types.
    const double lowered = std::floor((output_db - peak_db) * 10.0) / 10.0;
    std::string fix = lowered >= -12.0 ? "--set output=" + db_text(lowered) + " or --format float avoids it"
                                       : "--format float avoids it";
    return std::to_string(r.clipped_samples) + " samples went beyond full scale and were clipped in the " +
           sample_format_name(r.format) + " file (peak " + db_text(peak_db) + " dBFS); " + fix;
}

} // namespace

RenderResult render_file(const RenderOptions& options, const ProgressFn& progress) {
    RenderResult result;
    result.input = options.input;
    result.output = options.output;
    result.plugin_path = options.plugin_path;

    // Mistakes in what was typed show before any file is opened.
    check_distinct_files(input_paths(options), output_paths(options));
    refuse_audio_as_other_output(output_paths(options));
    const bool audio_out = !options.output.empty();
    if (audio_out)
        check_output_type(options.output, options.format.value_or(SampleFormat::Int24)); // every type takes 24-bit
    PluginSession built_in;
    for (const auto& [id, text] : options.settings) built_in.set_parameter(id, text);
    {
        const std::vector<ParameterText> params = built_in.parameters();
        if (text_of(params, "source") == "MIDI" && !options.midi_path)
            throw UsageError("--set source=MIDI follows MIDI notes: give them with --midi FILE.mid");
        if (text_of(params, "segment") == "Notes" && !options.detect) { // with --detect, --tempo is the note map's
            if (options.tempo_bpm)
                result.warnings.push_back(
                    "--tempo has no effect with parts from notes (it sets the grid of --set segment=Grid)");
            if (options.playing)
                result.warnings.push_back(
                    "--playing has no effect with parts from notes (it places the grid of --set segment=Grid)");
        }
    }

    // Opened first, like the other outputs, so that a bad destination shows before any work.
    std::optional<TextFileWriter> midi_out;
    if (options.write_midi) midi_out.emplace(*options.write_midi, options.rules);

    MidiFile midi;
    if (options.midi_path) midi = read_midi_file(*options.midi_path);
    // Standard input or a pipe is read once, into a copy every pass reads alike.
    const InputCopy input(options.input);
    uint64_t analysed_frames = 0; // counted in the progress before the levelling
    if (options.detect) {
        // The levelling pass that follows takes about as long again, with the lookahead (under
        // 0.2 s) on top: the bar never steps back when it begins.
        const DetectedNotes found = detect_notes_in_file(
            input.path(),
            [&](uint64_t done, uint64_t total, uint32_t rate) {
                stop_if_interrupted();
                if (progress) progress(done, 2 * total + rate / 5, rate);
            },
            input.name());
        analysed_frames = found.frames;
        midi = midi_of_notes(found);
        result.notes_found = found.notes.size();
        if (found.notes.empty())
            result.warnings.push_back(
                "no notes found in '" + input.name() +
                "' (silence, steady noise or hum?): nothing was levelled, the output is the input");
    }
    result.midi_notes = midi.notes.size();
    result.tempo_bpm = options.tempo_bpm.value_or(midi.first_tempo_bpm.value_or(120.0));
    result.playing = options.playing;
    result.levelled = audio_out;

    AudioReader reader(input.path(), input.name());
    result.sample_rate = reader.sample_rate();
    result.channels = reader.channels();
    result.frames = reader.frames();
    result.format = options.format.value_or(reader.natural_format());
    if (midi_out && !audio_out && !options.report_csv && !options.report_json && !options.chart_svg) {
        // Only the note map was asked for.
        midi_out->write(smf_bytes(midi, result.tempo_bpm, result.sample_rate));
        put_in_place({&midi_out->output()});
        add_notes_of({&midi_out->output()}, result);
        return result;
    }
    if (!options.format && result.format == SampleFormat::Float32 && audio_out) {
        // A FLAC output cannot hold float: a float or unusual input goes to FLAC as 24-bit.
        try {
            check_output_type(options.output, result.format);
        } catch (const RenderError&) { result.format = SampleFormat::Int24; }
    }

    // The built-in plug-in always runs: its engine gives the part report. With a .clap file, that
    // plug-in runs beside it on the same input and its audio is what gets written.
    std::unique_ptr<PluginSession> external;
    if (options.plugin_path) {
        external = std::make_unique<PluginSession>(*options.plugin_path);
        for (const auto& [id, text] : options.settings) external->set_parameter(id, text);
    }
    if (options.detect)
        for (const auto& [id, text] : {std::pair{"source", "MIDI"}, std::pair{"segment", "Notes"}}) {
            built_in.set_parameter(id, text);
            if (external) external->set_parameter(id, text);
        }
    result.parameters = (external ? *external : built_in).parameters();
    result.target_lufs = built_in.plain_value("target");
    result.bypassed = text_of(result.parameters, "bypass") == "On";
    const double output_db = built_in.plain_value("output");
    if (options.midi_path && text_of(result.parameters, "source") != "MIDI")
        result.warnings.push_back("the MIDI notes reach the plug-in, but only --set source=MIDI makes it follow them");
    else if (options.midi_path && text_of(result.parameters, "segment") != "Notes")
        result.warnings.push_back("with parts from the grid, MIDI notes start no parts (add --set segment=Notes)");

    constexpr uint32_t max_block = 4096;
    try {
        built_in.activate(result.sample_rate, result.channels, max_block);
        if (external) external->activate(result.sample_rate, result.channels, max_block);
    } catch (const RenderError& e) { throw RenderError("cannot level '" + input.name() + "': " + e.what()); }
    const Leveller& engine = *built_in.engine();
    result.span_samples = uint32_t(engine.lengths().span);
    // A 10 ms block closes at most a few parts, far fewer than the engine keeps, so reading its
    // closed parts after every block sees every part.
    const auto block = uint32_t(std::min<uint64_t>(engine.lengths().block, max_block));
    std::optional<OutputMeter> meter;
    if (options.measure_output)
        meter.emplace(float(result.sample_rate), result.channels, float(built_in.plain_value("from")), engine.lengths(),
                      db_to_linear(float(output_db)), result.bypassed);

    std::vector<Lane> lanes;
    lanes.push_back({&built_in, {}, built_in.latency_samples()});
    if (external) lanes.push_back({external.get(), {}, external->latency_samples()});
    for (Lane& lane : lanes) lane.channels.assign(result.channels, std::vector<float>(block, 0.0f));
    const Lane& written = lanes.back();
    result.latency_samples = written.latency;

    // Outputs are opened now, as hidden temporary files, so that a bad destination shows before
    // the audio is rendered; they are put in place only when everything has succeeded.
    std::optional<AudioWriter> writer;
    if (audio_out)
        writer.emplace(options.output, result.channels, result.sample_rate, result.format, options.rules,
                       &reader.metadata(), reader.frames());
    std::optional<TextFileWriter> csv_out, json_out, chart_out;
    if (options.report_csv) csv_out.emplace(*options.report_csv, options.rules);
    if (options.report_json) json_out.emplace(*options.report_json, options.rules);
    if (options.chart_svg) chart_out.emplace(*options.chart_svg, options.rules);
    const std::vector<TimedNote> notes = notes_at_frames(midi, result.sample_rate);
    std::size_t next_note = 0;
    InputEventList events;
    const uint32_t ch = result.channels;
    // The file is read and written in chunks of many blocks (libsndfile's cost per call is not
    // small next to a 10 ms block), on threads of their own, overlapped with the plug-in.
    const uint64_t chunk_frames = uint64_t(block) * 64;
    ReadAhead read_ahead(reader, chunk_frames, result.frames);
    std::optional<WriteBehind> write_behind;
    if (writer) write_behind.emplace(*writer, chunk_frames, ch);
    const float* in_chunk = nullptr;
    float* out_chunk = nullptr;
    uint64_t in_chunk_start = 0, in_chunk_frames = 0, out_chunk_frames = 0;

    uint64_t input_frames = result.frames; // corrected if the file ends early
    uint32_t max_latency = 0;
    for (const Lane& lane : lanes) max_latency = std::max(max_latency, lane.latency);
    uint64_t seen_parts = 0;
    uint64_t position = 0; // frames handed to the plug-in so far: the host's sample time
    while (position < input_frames + max_latency) {
        stop_if_interrupted();
        const auto frames = uint32_t(std::min<uint64_t>(block, input_frames + max_latency - position));

        // Input: the file, then silence that flushes the lookahead out.
        if (position >= in_chunk_start + in_chunk_frames && position < input_frames) {
            in_chunk_start = position;
            const uint64_t wanted = std::min(chunk_frames, input_frames - position);
            in_chunk = read_ahead.next(in_chunk_frames);
            if (in_chunk_frames < wanted) input_frames = position + in_chunk_frames;
        }
        const uint64_t offset = position - in_chunk_start;
        const uint64_t got = position < input_frames ? std::min<uint64_t>(frames, in_chunk_frames - offset) : 0;
        for (Lane& lane : lanes)
            for (uint32_t c = 0; c < ch; ++c) {
                float* dst = lane.channels[c].data();
                std::copy_n(in_chunk + c * chunk_frames + offset, got, dst);
                std::fill(dst + got, dst + frames, 0.0f);
            }

        events.clear();
        add_note_events(events, notes, next_note, position, frames);
        for (Lane& lane : lanes)
            lane.session->process(lane.channels, frames, events, host_transport(position, lane.latency, result));

        const uint64_t closed = engine.closed_part_count();
        if (closed > seen_parts + Leveller::closed_part_memory)
            throw RenderError("internal error: parts closed faster than the report reads them");
        for (; seen_parts < closed; ++seen_parts) {
            const PartReport part = engine.closed_part(seen_parts);
            const int64_t start = int64_t(part.start_frame) - int64_t(result.span_samples);
            // A part that began in the lookahead's silence before the file (the grid's first line
            // with a playing transport) and stayed under the gate changed nothing: not the file's.
            if (start >= 0 || !part.below_gate)
                result.parts.push_back({start, part.loudness_in, part.gain_db, part.below_gate, part.lead_in});
        }

        if (external)
            for (uint32_t c = 0; c < ch; ++c)
                for (uint32_t i = 0; i < frames; ++i)
                    result.differing_samples +=
                        std::memcmp(&lanes[0].channels[c][i], &lanes[1].channels[c][i], sizeof(float)) != 0;

        // Output: plug-in frame f carries input frame f - latency; the lookahead before the file's
        // first frame is dropped.
        const uint64_t first = std::max<uint64_t>(position, written.latency);
        const uint64_t last = std::max(first, std::min<uint64_t>(position + frames, written.latency + input_frames));
        if (meter) meter->add(written.channels, first - position, last - first, result.parts);
        for (uint64_t i = first - position, end = write_behind ? last - position : i; i < end;) {
            const uint64_t n = std::min(end - i, chunk_frames - out_chunk_frames);
            if (!out_chunk) out_chunk = write_behind->buffer();
            for (uint32_t c = 0; c < ch; ++c)
                std::copy_n(written.channels[c].data() + i, n, out_chunk + c * chunk_frames + out_chunk_frames);
            out_chunk_frames += n;
            i += n;
            if (out_chunk_frames == chunk_frames) {
                write_behind->submit(out_chunk_frames);
                out_chunk = nullptr;
                out_chunk_frames = 0;
            }
        }

        position += frames;
        if (progress)
            progress(analysed_frames + position, analysed_frames + input_frames + max_latency, result.sample_rate);
    }
    if (write_behind) {
        if (out_chunk_frames) write_behind->submit(out_chunk_frames);
        write_behind->finish();
    }
    if (meter) meter->finish(result.parts);
    reader.close();
    const uint64_t announced = std::max(reader.announced_frames().value_or(0), result.frames);
    if (input_frames < announced)
        result.warnings.push_back(
            std::string("'") + input.name() + "' is cut short or damaged: its header announces " +
            std::to_string(announced) + " frames (" + format_clock(double(announced) / result.sample_rate) +
            ") but it holds " + std::to_string(input_frames) + " (" +
            format_clock(double(input_frames) / result.sample_rate) + "); the levelled file holds those");
    result.frames = input_frames;

    // Parts that begin in the flushed silence after the file are not the file's.
    std::erase_if(result.parts, [&](const PartRow& p) { return p.start_frame >= int64_t(input_frames); });
    result.spread = spread_of(result.parts);
    result.clipped_samples = writer ? writer->clipped_samples() : 0;
    if (writer) result.peak = writer->peak();
    if (result.clipped_samples) result.warnings.push_back(clipping_warning(result, output_db));
    if (external && result.differing_samples)
        result.warnings.push_back("the .clap's output differs from the built-in plug-in in " +
                                  std::to_string(result.differing_samples) +
                                  " samples; the part report describes the built-in plug-in");

    if (csv_out) csv_out->write(report_csv(result));
    if (json_out) json_out->write(report_json(result));
    if (chart_out) chart_out->write(chart_svg(result));
    if (midi_out) midi_out->write(smf_bytes(midi, result.tempo_bpm, result.sample_rate));
    if (writer) writer->finish();

    // Everything is written: all the outputs are put in place together, or none.
    std::vector<OutputFile*> outputs;
    if (writer) outputs.push_back(&writer->output());
    for (auto* text : {&csv_out, &json_out, &chart_out, &midi_out})
        if (*text) outputs.push_back(&(*text)->output());
    put_in_place(outputs);
    add_notes_of(outputs, result);
    return result;
}

} // namespace stavel::render
