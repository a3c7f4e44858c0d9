// The report says only what is so: "out" is measured on the written file (output trim and bypass
// included), silent parts have no loudness, a bypassed run has no gains, and damaged input,
// clipping and options without effect are warned about with their numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "part_report.h"
#include "render_fixture.h"
#include "render_job.h"
#include "run_tool.h"

namespace {

using namespace stavel::test;
using stavel::render::RenderOptions;
using stavel::render::RenderResult;
using stavel::render::SampleFormat;

class ReportTruth : public ScratchFolder {
protected:
    RenderOptions options(std::vector<std::pair<std::string, std::string>> settings) const {
        RenderOptions o;
        o.input = path("in.wav");
        o.output = path("out.wav");
        o.report_json = path("parts.json");
        o.report_csv = path("parts.csv");
        o.settings = std::move(settings);
        return o;
    }
};

TEST_F(ReportTruth, OutIsMeasuredOnTheWrittenFileTrimIncluded) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 8, 4), 4.5, 48000, 2));
    for (const double trim : {6.0, -4.5}) {
        SCOPED_TRACE(trim);
        const RenderResult r = stavel::render::render_file(
            options({{"segment", "Notes"}, {"range", "24"}, {"output", std::to_string(trim)}}));
        ASSERT_GE(r.parts.size(), 8u);
        for (const auto& p : r.parts) {
            if (p.below_gate) continue;
            // The gain and the trim are steady over the part's first 100 ms: the written file
            // measures its input loudness plus both.
            EXPECT_NEAR(double(p.loudness_out - p.loudness_in), double(p.gain_db) + trim, 0.05)
                << "part at " << p.start_frame;
        }
        const auto json = nlohmann::json::parse(read_text(path("parts.json")));
        EXPECT_EQ(json["parts"][1]["loudness_out_lufs"].get<float>(), r.parts[1].loudness_out);
        EXPECT_LT(r.spread.after, 0.5 * r.spread.before);
    }
}

TEST_F(ReportTruth, ADcOffsetInTheWrittenFileIsNoLoudness) {
    // The same notes with and without an offset of 0.02 (-34 dBFS), in grid parts so that both
    // runs cut the same parts: the engine hears the notes alone either way, and so must the
    // measurement of the written file, which carries the offset times each part's gain.
    const Clip clean = make_clip(switch_up_notes(0.5, 8, 11), 4.5, 48000, 2);
    Clip offset = clean;
    for (float& x : offset.interleaved) x += 0.02f;
    std::vector<stavel::render::PartRow> parts[2];
    for (const int with_dc : {0, 1}) {
        write_clip(path("in.wav"), with_dc ? offset : clean);
        parts[with_dc] = stavel::render::render_file(options({{"grid", "1/8"}})).parts;
    }
    ASSERT_GE(parts[0].size(), 8u);
    ASSERT_EQ(parts[1].size(), parts[0].size());
    for (std::size_t i = 0; i < parts[0].size(); ++i) {
        const auto& p = parts[1][i];
        if (p.below_gate) continue;
        // An offset that begins or ends with the file is a step there, for the engine too.
        if (p.start_frame >= 24000 && p.start_frame + 4800 <= int64_t(clean.frames())) {
            EXPECT_NEAR(p.loudness_out, parts[0][i].loudness_out, 0.1) << "part at " << p.start_frame;
        }
        EXPECT_NEAR(double(p.loudness_out), double(p.loudness_in) + double(p.gain_db), 0.1)
            << "part at " << p.start_frame;
    }
}

TEST_F(ReportTruth, ABypassedRunIsTheInputWithNoGains) {
    const Clip in = make_clip(switch_up_notes(0.5, 6, 8), 3.5, 44100, 2);
    write_clip(path("in.wav"), in);
    const RenderResult r = stavel::render::render_file(options({{"segment", "Notes"}, {"bypass", "On"}}));
    EXPECT_TRUE(r.settings.bypass);
    EXPECT_EQ(read_clip(path("out.wav")).interleaved, in.interleaved);
    ASSERT_GE(r.parts.size(), 6u);
    EXPECT_NEAR(r.spread.after, r.spread.before, 1e-4);
    const auto json = nlohmann::json::parse(read_text(path("parts.json")));
    for (const auto& p : json["parts"]) EXPECT_TRUE(p["gain_db"].is_null());
    EXPECT_NE(stavel::render::report_summary(r).find("the input unchanged"), std::string::npos);
}

TEST_F(ReportTruth, SilentPartsHaveNoLoudness) {
    // One note, then seconds of digital silence cut into grid parts.
    write_clip(path("in.wav"), make_clip({{0.1, 0.4, 55.0, -12.0}}, 3.0, 48000, 1));
    const RenderResult r = stavel::render::render_file(options({{"grid", "1/4"}}));
    const auto json = nlohmann::json::parse(read_text(path("parts.json")));
    std::istringstream csv(read_text(path("parts.csv")));
    std::string line;
    std::getline(csv, line); // header
    std::size_t silent = 0;
    for (std::size_t i = 0; i < r.parts.size() && std::getline(csv, line); ++i) {
        if (r.parts[i].loudness_in > -150.0f) continue;
        ++silent;
        EXPECT_TRUE(json["parts"][i]["loudness_in_lufs"].is_null());
        EXPECT_TRUE(json["parts"][i]["loudness_out_lufs"].is_null());
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 7u) << line;
        EXPECT_EQ(cells[3], "") << line;
        EXPECT_EQ(cells[5], "") << line;
    }
    EXPECT_GE(silent, 3u);
}

TEST_F(ReportTruth, OptionsWithoutEffectAreWarnedAbout) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 3, 4), 2.0, 48000, 2));
    RenderOptions o = options({{"segment", "Notes"}});
    o.tempo_bpm = 100.0;
    o.playing = true;
    const RenderResult r = stavel::render::render_file(o);
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_NE(r.warnings[0].find("--tempo has no effect with parts from notes"), std::string::npos);
    EXPECT_NE(r.warnings[1].find("--playing has no effect with parts from notes"), std::string::npos);
}

TEST_F(ReportTruth, ACutShortInputIsWarnedAboutWithItsNumbers) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 3, 4), 2.0, 48000, 2), SampleFormat::Int16);
    const uint64_t header = fs::file_size(path("in.wav")) - 96000u * 4u;
    fs::resize_file(path("in.wav"), header + 60000u * 4u + 2u); // 60000 frames and half of one
    const ToolRun r = run_tool({path("in.wav"), path("out.wav")}, folder_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("is cut short or damaged: its header announces 96000 frames (0:02.000) but it holds 60000 "
                         "(0:01.250)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_clip(path("out.wav")).frames(), 60000u);
}

TEST_F(ReportTruth, ClippingSaysByHowMuchAndTheSuggestedTrimAvoidsIt) {
    write_clip(path("in.wav"), make_clip({{0.1, 0.8, 55.0, -1.0}, {1.0, 0.8, 82.4, -20.0}}, 2.0, 48000, 2));
    const ToolRun loud = run_tool(
        {"--set", "output=12", "--set", "target=0", "--format", "16", path("in.wav"), path("out.wav")}, folder_);
    ASSERT_EQ(loud.status, 0) << loud.err;
    const std::size_t at = loud.err.find("--set output=");
    ASSERT_NE(at, std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("were clipped in the 16-bit file (peak +"), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("or --format float avoids it"), std::string::npos) << loud.err;
    const std::string suggested = loud.err.substr(at + 6, loud.err.find(' ', at + 6) - at - 6); // output=...
    const ToolRun fixed =
        run_tool({"--set", suggested, "--set", "target=0", "--format", "16", path("in.wav"), path("out.wav")}, folder_);
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(fixed.err.find("clipped"), std::string::npos) << suggested << ": " << fixed.err;
}

TEST_F(ReportTruth, WavGrowsIntoRf64OnlyPastFourGigabytesAndW64WhenAsked) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 2, 4), 1.0, 48000, 2));
    RenderOptions o = options({});
    o.report_csv.reset();
    o.report_json.reset();
    stavel::render::render_file(o);
    const std::string wav = read_text(path("out.wav"));
    EXPECT_EQ(wav.substr(0, 4), "RIFF"); // the RF64 writer fell back to plain WAV
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    o.output = path("out.w64");
    stavel::render::render_file(o);
    EXPECT_EQ(read_text(path("out.w64")).substr(0, 4), "riff"); // the first bytes of the W64 RIFF GUID
    EXPECT_EQ(read_clip(path("out.w64")).interleaved, read_clip(path("out.wav")).interleaved);
}

} // namespace
