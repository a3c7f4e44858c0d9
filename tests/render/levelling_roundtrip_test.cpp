// Round trips through the renderer on generated clips: the output lines up with the input sample
// for sample, every sample is its input sample times the gain of its part (outside the 5 ms
// glides before part starts), part start times are in input time, and the spread shrinks.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cstring>

#include "chart_svg.h"
#include "render_fixture.h"
#include "render_job.h"
#include "smf_builder.h"

namespace {

using namespace stavel::test;
using stavel::render::PartRow;
using stavel::render::RenderOptions;
using stavel::render::RenderResult;
using stavel::render::SampleFormat;

uint64_t ramp_frames(uint32_t rate) { return uint64_t(std::lround(5.0f * float(rate) * 0.001f)); }

// Checks out == in × part gain everywhere but the glides; returns how many frames were checked.
uint64_t expect_levelled(const Clip& in, const Clip& out, const RenderResult& r) {
    EXPECT_EQ(out.frames(), in.frames());
    EXPECT_EQ(out.channels, in.channels);
    const auto ramp = int64_t(ramp_frames(in.sample_rate));
    std::size_t next = 0; // the next part to come into force
    float gain = 1.0f;
    uint64_t checked = 0, wrong = 0;
    for (uint64_t f = 0; f < std::min(in.frames(), out.frames()); ++f) {
        while (next < r.parts.size() && r.parts[next].start_frame <= int64_t(f))
            gain = std::pow(10.0f, r.parts[next++].gain_db / 20.0f);
        if (next < r.parts.size() && int64_t(f) >= r.parts[next].start_frame - ramp) continue; // gliding
        ++checked;
        for (uint32_t c = 0; c < in.channels; ++c) {
            const double want = double(in.at(f, c)) * double(gain);
            if (std::fabs(double(out.at(f, c)) - want) > 2e-6 * std::fabs(want) + 1e-12 && ++wrong <= 5)
                ADD_FAILURE() << "frame " << f << " channel " << c << ": " << out.at(f, c) << " != " << want;
        }
    }
    EXPECT_EQ(wrong, 0u);
    return checked;
}

// Spread, in dB, of the notes' RMS levels between 15 and 100 ms after their starts: measured
// here, independently of the plug-in's own loudness measurement.
double note_spread_db(const Clip& clip, const std::vector<ClipNote>& notes) {
    double sum = 0.0, sq = 0.0;
    for (const ClipNote& n : notes) {
        const auto a = uint64_t((n.start_s + 0.015) * clip.sample_rate),
                   b = uint64_t((n.start_s + 0.100) * clip.sample_rate);
        double energy = 0.0;
        for (uint64_t f = a; f < b; ++f)
            for (uint32_t c = 0; c < clip.channels; ++c) energy += double(clip.at(f, c)) * double(clip.at(f, c));
        const double db = 10.0 * std::log10(energy / double(b - a) + 1e-30);
        sum += db;
        sq += db * db;
    }
    const double n = double(notes.size());
    return std::sqrt(std::max(sq / n - (sum / n) * (sum / n), 0.0));
}

struct RoundTripCase {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    double tempo_bpm;
    bool playing;
    std::vector<std::pair<std::string, std::string>> settings;
    double first_note_s; // notes every beat from here
    bool notes_on_parts; // each note begins a part, so the note spread must shrink
};

class LevellingRoundTrip : public ScratchFolder, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(LevellingRoundTrip, EverySampleIsItsInputTimesItsPartsGain) {
    const RoundTripCase& c = GetParam();
    const double beat = 60.0 / c.tempo_bpm;
    std::vector<ClipNote> notes = switch_up_notes(beat, 12, 11);
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].start_s = c.first_note_s + double(i) * beat;
    const Clip in = make_clip(notes, c.first_note_s + 12.5 * beat, c.rate, c.channels);
    write_clip(path("in.wav"), in);

    RenderOptions o;
    o.input = path("in.wav");
    o.output = path("out.wav");
    o.settings = c.settings;
    o.tempo_bpm = c.tempo_bpm;
    o.playing = c.playing;
    const RenderResult r = stavel::render::render_file(o);
    const Clip out = read_clip(o.output);

    ASSERT_GE(r.parts.size(), notes.size());
    const uint64_t checked = expect_levelled(in, out, r);
    EXPECT_GT(double(checked), 0.9 * double(in.frames())); // the glides are a small share
    EXPECT_LT(r.spread.after, r.spread.before);
    if (c.notes_on_parts) { EXPECT_LT(note_spread_db(out, notes), 0.6 * note_spread_db(in, notes)); }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, LevellingRoundTrip,
    ::testing::Values(
        RoundTripCase{
            "stereo48kNotesFromAudio", 48000, 2, 120.0, false, {{"segment", "Notes"}, {"range", "24"}}, 0.25, true},
        RoundTripCase{
            "mono44kEighthGridPlaying", 44100, 1, 100.0, true, {{"grid", "1/8"}, {"target", "-18"}}, 0.0, true},
        RoundTripCase{"stereo32kFreeGrid", 32000, 2, 90.0, false, {{"amount", "70"}}, 0.1, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Part starts are reported in input time: a MIDI note at input frame t starts a part at t, and
// with the transport playing a quarter grid puts parts on the beats.
class PartAlignment : public ScratchFolder {};

TEST_F(PartAlignment, MidiNotesStartPartsOnTheirOwnInputFrames) {
    const uint32_t rate = 48000;
    const int64_t note_frames[] = {12000, 30001, 52345, 70000, 95555};
    std::vector<ClipNote> notes;
    const double levels[] = {-10.0, -28.0, -16.0, -34.0, -8.0};
    std::vector<smf::Bytes> events;
    uint32_t last_tick = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        // 120 BPM, 480 ticks a quarter: a tick is 1/960 s; notes placed at whole ticks.
        const auto tick = uint32_t(std::llround(double(note_frames[i]) / rate * 960.0));
        const double s = tick / 960.0;
        notes.push_back({s, 0.4, 55.0 + 10.0 * double(i), levels[i]});
        events.push_back(smf::event(tick - last_tick, {0x90, uint8_t(33 + i), 100}));
        events.push_back(smf::event(240, {0x80, uint8_t(33 + i), 0}));
        last_tick = tick + 240;
    }
    const smf::Bytes midi = smf::smf(0, 480, {smf::track(events)});
    std::ofstream(path("notes.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(midi.data()), std::streamsize(midi.size()));
    const Clip in = make_clip(notes, 2.5, rate, 1);
    write_clip(path("in.wav"), in);

    RenderOptions o;
    o.input = path("in.wav");
    o.output = path("out.wav");
    o.midi_path = path("notes.mid");
    o.settings = {{"source", "MIDI"}, {"segment", "Notes"}};
    const RenderResult r = stavel::render::render_file(o);
    EXPECT_EQ(r.midi_notes, 10u);
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_EQ(r.parts.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto expected = int64_t(std::llround(notes[i].start_s * rate));
        EXPECT_EQ(r.parts[i].start_frame, expected) << "part " << i;
    }
    // Louder notes measure louder: the measurement sees each note's own first 100 ms.
    EXPECT_GT(r.parts[4].loudness_in, r.parts[0].loudness_in);
    EXPECT_GT(r.parts[0].loudness_in, r.parts[2].loudness_in);
    EXPECT_GT(r.parts[2].loudness_in, r.parts[1].loudness_in);
    expect_levelled(in, read_clip(o.output), r);
}

TEST_F(PartAlignment, APlayingTransportPutsGridPartsOnTheBeats) {
    const uint32_t rate = 44100;
    const Clip in = make_clip(switch_up_notes(0.5, 6, 3), 3.2, rate, 2);
    write_clip(path("in.wav"), in);
    RenderOptions o;
    o.input = path("in.wav");
    o.output = path("out.wav");
    o.tempo_bpm = 120.0;
    o.playing = true;
    const RenderResult r = stavel::render::render_file(o);
    // The grid's first line, on the very first frame, starts a part in the lookahead's silence
    // before the file; it changes nothing and is not reported.
    ASSERT_GE(r.parts.size(), 6u);
    EXPECT_GE(r.parts[0].start_frame, 0);
    for (std::size_t beat = 0; beat < 6; ++beat) {
        const auto expected = int64_t(beat) * int64_t(rate) / 2;
        EXPECT_NEAR(double(r.parts[beat].start_frame), double(expected), 1.0) << "beat " << beat;
    }
}

TEST_F(PartAlignment, AudioNotesStartPartsAtTheirOnsets) {
    const uint32_t rate = 48000;
    std::vector<ClipNote> notes = switch_up_notes(0.5, 8, 5);
    const Clip in = make_clip(notes, 4.5, rate, 2);
    write_clip(path("in.wav"), in);
    RenderOptions o;
    o.input = path("in.wav");
    o.output = path("out.wav");
    o.settings = {{"segment", "Notes"}};
    const RenderResult r = stavel::render::render_file(o);
    ASSERT_EQ(r.parts.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The tracker places an onset to within a few of its analysis hops; the lookahead itself is
        // taken out exactly (the MIDI case above shows it to the frame).
        EXPECT_NEAR(double(r.parts[i].start_frame), notes[i].start_s * rate, 0.005 * rate) << "part " << i;
    }
}

// The report files say what the run returned, and everything lands only under its own name.
class ReportFiles : public ScratchFolder {};

TEST_F(ReportFiles, CsvJsonAndChartDescribeEveryPart) {
    const Clip in = make_clip(switch_up_notes(0.5, 10, 9), 5.5, 48000, 2);
    write_clip(path("in.wav"), in);
    RenderOptions o;
    o.input = path("in.wav");
    o.output = path("out.flac");
    o.report_csv = path("parts.csv");
    o.report_json = path("parts.json");
    o.chart_svg = path("chart.svg");
    o.settings = {{"target", "-16"}, {"segment", "Notes"}};
    const RenderResult r = stavel::render::render_file(o);
    ASSERT_FALSE(r.parts.empty());
    EXPECT_EQ(r.format, SampleFormat::Int24); // float input, FLAC output

    const auto json = nlohmann::json::parse(read_text(path("parts.json")));
    ASSERT_EQ(json["parts"].size(), r.parts.size());
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        const auto& p = json["parts"][i];
        EXPECT_EQ(p["start_frame"].get<int64_t>(), r.parts[i].start_frame);
        EXPECT_EQ(p["loudness_in_lufs"].get<float>(), r.parts[i].loudness_in); // read back exactly
        EXPECT_EQ(p["gain_db"].get<float>(), r.parts[i].gain_db);
        EXPECT_EQ(p["below_gate"].get<bool>(), r.parts[i].below_gate);
        EXPECT_EQ(p["held_back"].get<bool>(), r.parts[i].held_back);
    }
    EXPECT_EQ(json["parameters"]["target"], "-16 LUFS");
    EXPECT_NEAR(json["spread_before_db"].get<double>(), r.spread.before, 1e-9);

    const std::string csv = read_text(path("parts.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), std::ptrdiff_t(r.parts.size() + 1));
    EXPECT_EQ(csv.rfind("part,start_seconds,start_frame,loudness_in_lufs,gain_db,loudness_out_lufs,below_gate\n", 0),
              0u);

    const std::string svg = read_text(path("chart.svg"));
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("TARGET -16.0 LUFS"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"chart.svg", "in.wav", "out.flac", "parts.csv", "parts.json"}));
}

TEST_F(ReportFiles, TheChartFoldsLongRunsOfPartsIntoColumns) {
    RenderResult r;
    r.sample_rate = 48000;
    for (int i = 0; i < 5000; ++i)
        r.parts.push_back({int64_t(i) * 12000, -20.0f - float(i % 7), 6.0f + float(i % 7), i % 50 == 0});
    r.spread = stavel::render::spread_of(r.parts);
    const std::string svg = stavel::render::chart_svg(r);
    EXPECT_NE(svg.find("each column holds 9 parts"), std::string::npos);
    EXPECT_LT(svg.size(), 400000u); // stays light whatever the file's length
}

// Each container and sample format keeps the file's length and the levelled samples.
struct FormatCase {
    const char* file;
    std::optional<SampleFormat> format;
    double tolerance; // of the integer formats' quantisation (16-bit: TPDF dither, within 1.5 steps)
};

class OutputFormats : public ScratchFolder, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormats, HoldTheLevelledSamples) {
    const Clip in = make_clip(switch_up_notes(0.5, 4, 2), 2.4, 44100, 2);
    write_clip(path("in.wav"), in, SampleFormat::Int24);
    RenderOptions reference;
    reference.input = path("in.wav");
    reference.output = path("reference.wav");
    reference.settings = {{"target", "-30"}, {"segment", "Notes"}};
    reference.format = SampleFormat::Float32;
    stavel::render::render_file(reference);
    RenderOptions o = reference;
    o.output = path(GetParam().file);
    o.format = GetParam().format;
    stavel::render::render_file(o);
    const Clip want = read_clip(reference.output), got = read_clip(o.output);
    ASSERT_EQ(got.frames(), in.frames());
    float peak = 0.0f;
    for (const float x : want.interleaved) peak = std::max(peak, std::fabs(x));
    ASSERT_LT(peak, 1.0f); // so the integer files need not clip
    double worst = 0.0;
    for (std::size_t i = 0; i < want.interleaved.size(); ++i)
        worst = std::max(worst, std::fabs(double(got.interleaved[i]) - double(want.interleaved[i])));
    EXPECT_LE(worst, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Files, OutputFormats,
                         ::testing::Values(FormatCase{"out16.wav", SampleFormat::Int16, 1.5 / 32768},
                                           FormatCase{"out24.flac", SampleFormat::Int24, 1.0 / 8388608},
                                           FormatCase{"out-float.aiff", SampleFormat::Float32, 0.0},
                                           FormatCase{"out-own.aif", std::nullopt, 1.0 / 8388608}),
                         [](const auto& test) { return std::to_string(test.index); });

// What places the file in a DAW and describes it survives levelling: the broadcast time
// reference, the text strings and the cue points.
class OutputMetadata : public ScratchFolder {};

TEST_F(OutputMetadata, TimeReferenceStringsAndCuePointsSurvive) {
    const std::string in_path = path("in.wav"), out_path = path("out.wav");
    const Clip in = make_clip(switch_up_notes(0.5, 3, 4), 2.0, 48000, 2);
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = 48000;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(in_path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    SF_BROADCAST_INFO bext{};
    std::strcpy(bext.description, "bass DI, take 3");
    bext.time_reference_low = 48000u * 3725u; // 1:02:05 into the session
    bext.time_reference_high = 0;
    ASSERT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
    SF_CUES cues{};
    cues.cue_count = 2;
    cues.cue_points[0].indx = 1;
    cues.cue_points[0].sample_offset = 24000;
    cues.cue_points[1].indx = 2;
    cues.cue_points[1].sample_offset = 72000;
    ASSERT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    sf_set_string(file, SF_STR_TITLE, "Verse bass");
    sf_set_string(file, SF_STR_ARTIST, "The bassist");
    sf_writef_float(file, in.interleaved.data(), sf_count_t(in.frames()));
    sf_close(file);

    RenderOptions o;
    o.input = in_path;
    o.output = out_path;
    stavel::render::render_file(o);

    SF_INFO out_info{};
    SNDFILE* out = sf_open(out_path.c_str(), SFM_READ, &out_info);
    ASSERT_NE(out, nullptr);
    SF_BROADCAST_INFO out_bext{};
    ASSERT_EQ(sf_command(out, SFC_GET_BROADCAST_INFO, &out_bext, sizeof out_bext), SF_TRUE);
    EXPECT_EQ(out_bext.time_reference_low, bext.time_reference_low);
    EXPECT_STREQ(out_bext.description, "bass DI, take 3");
    SF_CUES out_cues{};
    ASSERT_EQ(sf_command(out, SFC_GET_CUE, &out_cues, sizeof out_cues), SF_TRUE);
    ASSERT_EQ(out_cues.cue_count, 2u);
    EXPECT_EQ(out_cues.cue_points[1].sample_offset, 72000u);
    EXPECT_STREQ(sf_get_string(out, SF_STR_TITLE), "Verse bass");
    EXPECT_STREQ(sf_get_string(out, SF_STR_ARTIST), "The bassist");
    sf_close(out);
}

} // namespace
