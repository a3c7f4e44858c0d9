// stavel-render --detect: the notes found in the whole file drive the plug-in's MIDI note path
// exactly as a MIDI file of those notes does; the note map written with --write-midi reads back
// through the renderer's own SMF reader at the same frames; files with no notes come out as they
// went in; and the parts land on the notes, which levels them far more evenly than the input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>

#include "detected_notes.h"
#include "midi_file.h"
#include "midi_writer.h"
#include "note_scores.h"
#include "plucked_bass.h"
#include "render_fixture.h"
#include "render_job.h"
#include "run_tool.h"

namespace {

using namespace stavel::test;
using stavel::render::RenderOptions;
using stavel::render::RenderResult;

// A generated bass line as a stereo clip, the right channel a little quieter.
Clip stereo_clip(const BassLine& line) {
    Clip clip;
    clip.sample_rate = line.sample_rate;
    clip.channels = 2;
    for (float v : line.mono) {
        clip.interleaved.push_back(v);
        clip.interleaved.push_back(0.8f * v);
    }
    return clip;
}

BassLine mixed_line(uint32_t seed) {
    BassStyle style;
    style.seed = seed;
    style.bpm = 112;
    style.seconds = 10;
    return make_bass_line(style);
}

class DetectRender : public ScratchFolder {};

TEST_F(DetectRender, LevelsExactlyAsTheMidiPathWithTheNotesItWrites) {
    const BassLine line = mixed_line(21);
    write_clip(path("in.wav"), stereo_clip(line));

    RenderOptions detect;
    detect.input = path("in.wav");
    detect.output = path("detect.wav");
    detect.detect = true;
    detect.write_midi = path("notes.mid");
    detect.tempo_bpm = 97.0;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    const RenderResult found = stavel::render::render_file(
        detect, [&](uint64_t done, uint64_t total, uint32_t) { progress.emplace_back(done, total); });
    ASSERT_TRUE(found.notes_found);
    ASSERT_GT(*found.notes_found, 20u);

    // The progress covers the analysis and the levelling, and only ever moves forward.
    ASSERT_FALSE(progress.empty());
    EXPECT_GE(progress.front().second, 2 * line.mono.size());
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(double(progress[i].first) / double(progress[i].second),
                  double(progress[i - 1].first) / double(progress[i - 1].second) - 1e-9);
    EXPECT_EQ(progress.back().first, progress.back().second);

    // The note map, read back: a note-on at every note's first frame, a note-off at its end, at
    // the tempo asked for, with velocities from the levels.
    const stavel::render::DetectedNotes notes = stavel::render::detect_notes_in_file(path("in.wav"));
    const stavel::render::MidiFile midi = stavel::render::read_midi_file(path("notes.mid"));
    ASSERT_TRUE(midi.first_tempo_bpm);
    EXPECT_NEAR(*midi.first_tempo_bpm, 97.0, 0.001);
    ASSERT_EQ(midi.notes.size(), 2 * notes.notes.size());
    for (std::size_t i = 0; i < notes.notes.size(); ++i) {
        const auto& n = notes.notes[i];
        const auto& on = midi.notes[2 * i];
        const auto& off = midi.notes[2 * i + 1];
        EXPECT_TRUE(on.on && !off.on);
        EXPECT_EQ(std::llround(on.seconds * line.sample_rate), int64_t(n.start_frame)) << "note " << i;
        EXPECT_EQ(std::llround(off.seconds * line.sample_rate), int64_t(n.end_frame)) << "note " << i;
        EXPECT_EQ(on.key, n.key);
        EXPECT_EQ(on.velocity, stavel::render::velocity_of_level(n.level_db));
    }

    // The same file levelled through --midi with that note map: the same audio, bit for bit.
    RenderOptions by_midi;
    by_midi.input = path("in.wav");
    by_midi.output = path("midi.wav");
    by_midi.midi_path = path("notes.mid");
    by_midi.settings = {{"source", "MIDI"}, {"segment", "Notes"}};
    const RenderResult played = stavel::render::render_file(by_midi);
    EXPECT_EQ(read_clip(path("detect.wav")).interleaved, read_clip(path("midi.wav")).interleaved);
    ASSERT_EQ(found.parts.size(), played.parts.size());
    for (std::size_t i = 0; i < found.parts.size(); ++i) {
        EXPECT_EQ(found.parts[i].start_frame, played.parts[i].start_frame);
        EXPECT_EQ(found.parts[i].gain_db, played.parts[i].gain_db);
    }

    // Every part begins on a found note.
    std::size_t on_a_note = 0;
    for (const auto& p : found.parts)
        for (const auto& n : notes.notes) on_a_note += p.start_frame == int64_t(n.start_frame);
    EXPECT_EQ(on_a_note, found.parts.size());
}

// The levelled notes, measured over their true first 100 ms: far closer together than before, and
// close to levelling at the true notes through MIDI.
TEST_F(DetectRender, LevelsTheTrueNotesNearlyAsWellAsTheirMidi) {
    const BassLine line = mixed_line(22);
    const Clip in = stereo_clip(line);
    write_clip(path("in.wav"), in);
    std::vector<uint64_t> starts;
    stavel::render::MidiFile truth;
    for (const TrueNote& n : line.notes) {
        starts.push_back(n.start_frame);
        stavel::render::MidiNote on;
        on.seconds = double(n.start_frame) / line.sample_rate;
        on.key = uint8_t(n.key);
        on.velocity = 100;
        on.on = true;
        truth.notes.push_back(on);
    }
    std::ofstream(path("truth.mid"), std::ios::binary) << stavel::render::smf_bytes(truth, 120.0, line.sample_rate);

    // A target near the line's own loudness, so that few notes need more than the 12 dB range.
    RenderOptions detect;
    detect.input = path("in.wav");
    detect.output = path("detect.wav");
    detect.detect = true;
    detect.settings = {{"target", "-20"}};
    stavel::render::render_file(detect);
    RenderOptions by_truth;
    by_truth.input = path("in.wav");
    by_truth.output = path("truth.wav");
    by_truth.midi_path = path("truth.mid");
    by_truth.settings = {{"target", "-20"}, {"source", "MIDI"}, {"segment", "Notes"}};
    stavel::render::render_file(by_truth);

    const double before = first_100ms_spread_db(in.interleaved, 2, line.sample_rate, starts);
    const double detected =
        first_100ms_spread_db(read_clip(path("detect.wav")).interleaved, 2, line.sample_rate, starts);
    const double true_notes =
        first_100ms_spread_db(read_clip(path("truth.wav")).interleaved, 2, line.sample_rate, starts);
    std::printf("per-note spread: before %.2f dB, levelled at the found notes %.2f dB, at the true notes %.2f dB\n",
                before, detected, true_notes);
    EXPECT_GT(before, 3.0) << "the generated line should need levelling";
    EXPECT_LT(detected, 0.5 * before);
    EXPECT_LT(detected, true_notes + 0.6);
}

// Files without notes: a clear message, and the output is the input, sample for sample.
TEST_F(DetectRender, FindsNoNotesInSilenceNoiseOrHumAndLeavesThemAsTheyAre) {
    const uint32_t rate = 48000;
    const auto frames = std::size_t(3 * rate);
    std::mt19937 rng(9);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    struct Case {
        const char* name;
        std::vector<float> mono;
    };
    std::vector<Case> cases{{"silence", std::vector<float>(frames, 0.0f)}, {"noise", {}}, {"hum", {}}};
    for (std::size_t i = 0; i < frames; ++i) {
        cases[1].mono.push_back(0.1f * gauss(rng));
        cases[2].mono.push_back(float(0.3 * std::sin(2.0 * std::numbers::pi * 50.0 * double(i) / rate)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip clip;
        clip.sample_rate = rate;
        clip.channels = 2;
        for (float v : c.mono) clip.interleaved.insert(clip.interleaved.end(), {v, -v});
        write_clip(path("in.wav"), clip);
        const ToolRun run = run_tool({path("in.wav"), path("out.wav")}, folder_);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("no notes found"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("0 notes found"), std::string::npos) << run.out;
        EXPECT_EQ(read_clip(path("out.wav")).interleaved, clip.interleaved);
    }
}

TEST_F(DetectRender, WritesOnlyTheNoteMapWithoutAnOutputFile) {
    write_clip(path("in.wav"), stereo_clip(mixed_line(23)));
    const ToolRun run = run_tool({"--write-midi", path("notes.mid"), path("in.wav")}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("nothing levelled"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("MIDI file: " + path("notes.mid") + " (120 BPM)"), std::string::npos) << run.out;
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "notes.mid"}));
    EXPECT_GT(stavel::render::read_midi_file(path("notes.mid")).notes.size(), 20u);
}

// Without a choice of parts the tool finds the notes; --realtime is the plug-in on its own.
TEST_F(DetectRender, IsTheDefaultAndRealtimeIsThePluginsOwnPath) {
    write_clip(path("in.wav"), stereo_clip(mixed_line(24)));
    const ToolRun by_default = run_tool({path("in.wav"), path("default.wav")}, folder_);
    ASSERT_EQ(by_default.status, 0) << by_default.err;
    EXPECT_NE(by_default.out.find("notes found in the whole file"), std::string::npos);

    const ToolRun realtime = run_tool({"--realtime", path("in.wav"), path("realtime.wav")}, folder_);
    ASSERT_EQ(realtime.status, 0) << realtime.err;
    EXPECT_EQ(realtime.out.find("notes found"), std::string::npos);
    RenderOptions plain;
    plain.input = path("in.wav");
    plain.output = path("plain.wav");
    stavel::render::render_file(plain);
    EXPECT_EQ(read_clip(path("realtime.wav")).interleaved, read_clip(path("plain.wav")).interleaved);
    EXPECT_NE(read_clip(path("default.wav")).interleaved, read_clip(path("plain.wav")).interleaved);
}

} // namespace
