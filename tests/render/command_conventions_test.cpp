// The command line behaves like the audio tools people know: "--" ends the options, a batch levels
// many files into a folder and survives a bad one, and --help says what every setting takes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "run_tool.h"

namespace {

using namespace stavel::test;

class CommandConventions : public ScratchFolder {};

TEST_F(CommandConventions, DoubleDashEndsTheOptions) {
    write_clip(path("-take.wav"), make_clip(switch_up_notes(0.5, 2, 3), 1.0, 48000, 1));
    // Names that begin with '-', relative to the folder, as a user types them.
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    const ToolRun without = run_tool({"-q", "-take.wav", "-levelled.wav"}, folder_);
    const ToolRun with = run_tool({"-q", "--", "-take.wav", "-levelled.wav"}, folder_);
    fs::current_path(before);
    EXPECT_EQ(without.status, 2);
    EXPECT_NE(without.err.find("unknown option '-take.wav'"), std::string::npos) << without.err;
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(read_clip(path("-levelled.wav")).frames(), 48000u);
}

TEST_F(CommandConventions, ABatchLevelsEveryGoodFileAndReportsTheBadOne) {
    fs::create_directory(folder_ / "levelled");
    for (const char* name : {"a.wav", "b.flac", "c.wav"})
        write_clip(path(name), make_clip(switch_up_notes(0.5, 3, 5), 1.6, 44100, 2),
                   stavel::render::SampleFormat::Int24);
    std::ofstream(path("broken.wav")) << "not audio";
    const ToolRun r = run_tool(
        {"-j", "2", "-o", path("levelled"), path("a.wav"), path("broken.wav"), path("b.flac"), path("c.wav")}, folder_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("broken.wav") + ": error: cannot read"), std::string::npos) << r.err;
    for (const char* name : {"a.wav", "b.flac", "c.wav"}) {
        EXPECT_NE(r.out.find(path(name) + " -> " + path("levelled") + "/" + name + ": "), std::string::npos) << r.out;
        EXPECT_EQ(read_clip(path(std::string("levelled/") + name)).frames(), read_clip(path(name)).frames());
    }
    EXPECT_NE(r.out.find("levelled 3 of 4 files into " + path("levelled") + ", 1 failed"), std::string::npos) << r.out;

    // Two inputs of one name would land on one output.
    fs::create_directory(folder_ / "other");
    fs::copy_file(path("a.wav"), path("other/a.wav"));
    // The message names both inputs and the one output.
    const auto in_quotes = [&](const std::string& name) {
        std::string q = "'";
        q += path(name);
        q += "'";
        return q;
    };
    const ToolRun clash = run_tool({"-o", path("levelled"), path("a.wav"), path("other/a.wav")}, folder_);
    EXPECT_EQ(clash.status, 2);
    const std::string both = in_quotes("a.wav") + " and " + in_quotes("other/a.wav") + " would both be levelled into " +
                             in_quotes("levelled/a.wav");
    EXPECT_NE(clash.err.find(both), std::string::npos) << clash.err;
    const ToolRun twice = run_tool({"-o", path("levelled"), path("a.wav"), path("a.wav")}, folder_);
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find(in_quotes("a.wav") + " is given twice"), std::string::npos) << twice.err;
}

TEST_F(CommandConventions, HelpListsEverySettingTheExitStatusesAndTheOverwriteRules) {
    const ToolRun r = run_tool({"--help"}, folder_);
    ASSERT_EQ(r.status, 0);
    for (const char* line : {"target   Target        -40 to 0 LUFS", "default -14 LUFS",
                             "grid     Grid          1 bar, 1/2, 1/4, 1/8, 1/16", "default 1/4",
                             "from     Measure from  20 to 300 Hz", "bypass   Bypass        On, Off",
                             "0 done, 1 a file", "2 a usage", "130/143/129", "-n is given", "symlink is followed"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(CommandConventions, AQuietRunStillMeasuresTheFileItsReportShows) {
    // -q prints no summary, so the written file is measured only for the report that asks for it.
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 3, 4), 2.0, 48000, 2));
    const ToolRun r = run_tool(
        {"-q", "--set", "segment=Notes", "--report-csv", path("parts.csv"), path("in.wav"), path("out.wav")}, folder_);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream csv(read_text(path("parts.csv")));
    std::string line;
    std::getline(csv, line); // header
    std::size_t measured = 0;
    while (std::getline(csv, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 7u) << line;
        if (cells[3].empty()) continue; // a silent part
        EXPECT_FALSE(cells[5].empty()) << line;
        ++measured;
    }
    EXPECT_GE(measured, 3u);
}

} // namespace
