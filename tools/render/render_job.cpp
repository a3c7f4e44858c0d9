#include "render_job.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "chart_svg.h"
#include "core/leveller.h"
#include "detected_notes.h"
#include "midi_file.h"
#include "midi_writer.h"
#include "part_report.h"
#include "render_error.h"

namespace stavel::render {

using clapfw::hosting::InputEventList;

Spread spread_of(const std::vector<PartRow>& parts) {
    double n = 0.0, sum_in = 0.0, sq_in = 0.0, sum_out = 0.0, sq_out = 0.0;
    for (const PartRow& p : parts) {
        if (p.below_gate) continue;
        const double in = p.loudness_in, out = p.loudness_out();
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
    for (const MidiNote& n : midi.notes)
        out.push_back({uint64_t(std::llround(n.seconds * double(sample_rate))), n});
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
        else
            events.add(clapfw::hosting::note_event(clap::event_note_off, time, t.note.key, 0.0, t.note.channel));
    }
}

std::string text_of(const std::vector<ParameterText>& params, const char* id) {
    for (const ParameterText& p : params)
        if (p.id == id) return p.text;
    return "";
}

// The per-block buffers of one plug-in instance, processed in place.
struct Lane {
    PluginSession* session;
    std::vector<std::vector<float>> channels;
    uint32_t latency = 0;
};

} // namespace

RenderResult render_file(const RenderOptions& options, const ProgressFn& progress) {
    RenderResult result;
    result.input = options.input;
    result.output = options.output;
    result.plugin_path = options.plugin_path;
    const bool audio_out = !options.output.empty();
    if (options.format && audio_out) check_output_type(options.output, *options.format);

    // Created first, like the other outputs, so that a bad destination shows before any work.
    std::optional<TextFileWriter> midi_out;
    if (options.write_midi) midi_out.emplace(*options.write_midi);

    MidiFile midi;
    if (options.midi_path) midi = read_midi_file(*options.midi_path);
    uint64_t analysed_frames = 0; // counted in the progress before the levelling
    if (options.detect) {
        // The levelling pass that follows takes about as long again, with the lookahead (under
        // 0.2 s) on top: the bar never steps back when it begins.
        const DetectedNotes found = detect_notes_in_file(options.input, [&](uint64_t done, uint64_t total, uint32_t rate) {
            if (progress) progress(done, 2 * total + rate / 5, rate);
        });
        analysed_frames = found.frames;
        midi = midi_of_notes(found);
        result.notes_found = found.notes.size();
        if (found.notes.empty())
            result.warnings.push_back("no notes found in '" + options.input +
                                      "' (silence, steady noise or hum?): nothing was levelled, the output is the input");
    }
    result.midi_notes = midi.notes.size();
    result.tempo_bpm = options.tempo_bpm.value_or(midi.first_tempo_bpm.value_or(120.0));
    result.playing = options.playing;
    result.levelled = audio_out;

    AudioReader reader(options.input);
    result.sample_rate = reader.sample_rate();
    result.channels = reader.channels();
    result.frames = reader.frames();
    if (midi_out && !audio_out && !options.report_csv && !options.report_json && !options.chart_svg) {
        // Only the note map was asked for.
        midi_out->commit(smf_bytes(midi, result.tempo_bpm, result.sample_rate));
        return result;
    }
    result.format = options.format.value_or(reader.natural_format());
    if (!options.format && result.format == SampleFormat::Float32 && audio_out) {
        // A FLAC output cannot hold float: a float or unusual input goes to FLAC as 24-bit.
        try {
            check_output_type(options.output, result.format);
        } catch (const RenderError&) {
            result.format = SampleFormat::Int24;
        }
    }

    // The built-in plug-in always runs: its engine gives the part report. With a .clap file, that
    // plug-in runs beside it on the same input and its audio is what gets written.
    PluginSession built_in;
    std::unique_ptr<PluginSession> external;
    if (options.plugin_path) external = std::make_unique<PluginSession>(*options.plugin_path);
    for (const auto& [id, text] : options.settings) {
        built_in.set_parameter(id, text);
        if (external) external->set_parameter(id, text);
    }
    if (options.detect)
        for (const auto& [id, text] : {std::pair{"source", "MIDI"}, std::pair{"segment", "Notes"}}) {
            built_in.set_parameter(id, text);
            if (external) external->set_parameter(id, text);
        }
    result.parameters = (external ? *external : built_in).parameters();
    result.target_lufs = built_in.plain_value("target");
    if (options.midi_path && text_of(result.parameters, "source") != "MIDI")
        result.warnings.push_back("the MIDI notes reach the plug-in, but only --set source=MIDI makes it follow them");
    else if (options.midi_path && text_of(result.parameters, "segment") != "Notes")
        result.warnings.push_back("with parts from the grid, MIDI notes start no parts (add --set segment=Notes)");

    constexpr uint32_t max_block = 4096;
    try {
        built_in.activate(result.sample_rate, result.channels, max_block);
        if (external) external->activate(result.sample_rate, result.channels, max_block);
    } catch (const RenderError& e) {
        throw RenderError("cannot level '" + options.input + "': " + e.what());
    }
    const Leveller& engine = *built_in.engine();
    result.span_samples = uint32_t(engine.lengths().span);
    // One block never holds two part closes (closes lie at least 10 ms apart), so reading the
    // engine's last closed part after every block sees every part.
    const auto block = uint32_t(std::min<uint64_t>(engine.lengths().block, max_block));

    std::vector<Lane> lanes;
    lanes.push_back({&built_in, {}, built_in.latency_samples()});
    if (external) lanes.push_back({external.get(), {}, external->latency_samples()});
    for (Lane& lane : lanes) lane.channels.assign(result.channels, std::vector<float>(block, 0.0f));
    const Lane& written = lanes.back();
    result.latency_samples = written.latency;

    // Outputs are created now, as temporary files, so that a bad destination shows before the
    // audio is rendered; they are renamed into place only when everything has succeeded.
    std::optional<AudioWriter> writer;
    if (audio_out) writer.emplace(options.output, result.channels, result.sample_rate, result.format);
    std::optional<TextFileWriter> csv_out, json_out, chart_out;
    if (options.report_csv) csv_out.emplace(*options.report_csv);
    if (options.report_json) json_out.emplace(*options.report_json);
    if (options.chart_svg) chart_out.emplace(*options.chart_svg);

    const std::vector<TimedNote> notes = notes_at_frames(midi, result.sample_rate);
    std::size_t next_note = 0;
    InputEventList events;
    const uint32_t ch = result.channels;
    // The file is read and written in chunks of many blocks: libsndfile's cost per call is not
    // small next to a 10 ms block.
    const uint64_t chunk_frames = uint64_t(block) * 64;
    std::vector<float> in_chunk(chunk_frames * ch), out_chunk(chunk_frames * ch);
    uint64_t in_chunk_start = 0, in_chunk_frames = 0, out_chunk_frames = 0;

    uint64_t input_frames = result.frames; // corrected if the file ends early
    uint32_t max_latency = 0;
    for (const Lane& lane : lanes) max_latency = std::max(max_latency, lane.latency);
    uint64_t seen_parts = 0;
    uint64_t position = 0; // frames handed to the plug-in so far: the host's sample time
    while (position < input_frames + max_latency) {
        const auto frames = uint32_t(std::min<uint64_t>(block, input_frames + max_latency - position));

        // Input: the file, then silence that flushes the lookahead out.
        if (position >= in_chunk_start + in_chunk_frames && position < input_frames) {
            in_chunk_start = position;
            const uint64_t wanted = std::min(chunk_frames, input_frames - position);
            in_chunk_frames = reader.read(in_chunk.data(), wanted);
            if (in_chunk_frames < wanted) input_frames = position + in_chunk_frames;
        }
        const uint64_t offset = position - in_chunk_start;
        const uint64_t got = position < input_frames ? std::min<uint64_t>(frames, in_chunk_frames - offset) : 0;
        const float* in = in_chunk.data() + offset * ch;
        for (Lane& lane : lanes)
            for (uint32_t c = 0; c < ch; ++c) {
                float* dst = lane.channels[c].data();
                for (uint64_t i = 0; i < got; ++i) dst[i] = in[i * ch + c];
                std::fill(dst + got, dst + frames, 0.0f);
            }

        events.clear();
        add_note_events(events, notes, next_note, position, frames);
        const double beats = double(position) / double(result.sample_rate) * result.tempo_bpm / 60.0;
        const clap::TransportEvent transport = clapfw::hosting::transport_event(0, result.tempo_bpm, result.playing, beats);
        for (Lane& lane : lanes) lane.session->process(lane.channels, frames, events, transport);

        const uint64_t closed = engine.closed_part_count();
        if (closed > seen_parts + 1) throw RenderError("internal error: parts closed faster than the report reads them");
        if (closed > seen_parts) {
            const PartReport part = engine.last_closed_part();
            result.parts.push_back({int64_t(part.start_frame) - int64_t(result.span_samples), part.loudness_in,
                                    part.gain_db, part.below_gate});
            seen_parts = closed;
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
        for (uint64_t i = first - position, end = last - position; i < end;) {
            const uint64_t n = std::min(end - i, chunk_frames - out_chunk_frames);
            for (uint32_t c = 0; c < ch; ++c) {
                const float* src = written.channels[c].data() + i;
                float* dst = out_chunk.data() + out_chunk_frames * ch + c;
                for (uint64_t k = 0; k < n; ++k) dst[k * ch] = src[k];
            }
            out_chunk_frames += n;
            i += n;
            if (out_chunk_frames == chunk_frames) {
                if (writer) writer->write(out_chunk.data(), out_chunk_frames);
                out_chunk_frames = 0;
            }
        }

        position += frames;
        if (progress)
            progress(analysed_frames + position, analysed_frames + input_frames + max_latency, result.sample_rate);
    }
    if (out_chunk_frames && writer) writer->write(out_chunk.data(), out_chunk_frames);
    reader.close();
    result.frames = input_frames;

    // Parts that begin in the flushed silence after the file are not the file's.
    std::erase_if(result.parts, [&](const PartRow& p) { return p.start_frame >= int64_t(input_frames); });
    result.spread = spread_of(result.parts);
    result.clipped_samples = writer ? writer->clipped_samples() : 0;
    if (result.clipped_samples)
        result.warnings.push_back(std::to_string(result.clipped_samples) + " samples went beyond full scale and were clipped "
                                  "(lower --set output or write --format float)");
    if (external && result.differing_samples)
        result.warnings.push_back("the .clap's output differs from the built-in plug-in in " +
                                  std::to_string(result.differing_samples) +
                                  " samples; the part report describes the built-in plug-in");

    if (csv_out) csv_out->commit(report_csv(result));
    if (json_out) json_out->commit(report_json(result));
    if (chart_out) chart_out->commit(chart_svg(result));
    if (midi_out) midi_out->commit(smf_bytes(midi, result.tempo_bpm, result.sample_rate));
    if (writer) writer->commit();
    return result;
}

} // namespace stavel::render
