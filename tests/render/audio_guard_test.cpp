// A report, chart or MIDI file never lands on a recording: the slip of a forgotten option value
// (`--chart take.wav take_lev.wav`) is refused with what probably happened, and nothing is written.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "output_fixture.h"

namespace {

using namespace stavel::test;

// Runs the tool with output options aimed at recordings, or at names that look like recordings,
// and checks both the refusal and the folder. Each table row supplies a command line and the
// expected message; the parameterised test fills the folder, snapshots it, runs the tool and
// compares. A separate plain test covers the opposite side: files of the expected kinds are still
// overwritten.
struct SlipCase {
    const char* name;
    // The option under test comes first and its value second, because the test body builds the
    // expected message from these two entries.
    std::vector<std::string> args;
    const char* message; // after "OPTION PATH: "
};

class ForgottenName : public OutputSafety, public ::testing::WithParamInterface<SlipCase> {
protected:
    // Maps each file name to its full bytes, so comparing two snapshots reveals a file that was
    // added, removed or altered.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> out;
        for (const std::string& n : files()) out[n] = read_text(path(n));
        return out;
    }
};

TEST_P(ForgottenName, IsRefusedAndEveryFileKept) {
    fs::copy_file(path("in.wav"), path("take.wav"));
    fs::copy_file(path("in.wav"), path("take_lev.wav"));
    fs::copy_file(path("in.wav"), path("take")); // audio by its content only
    fs::copy_file(path("in.wav"), path("notes.mid"));
    write_clip(path("take.flac"), make_clip(switch_up_notes(0.4, 2, 3), 1.0, 44100, 1),
               stavel::render::SampleFormat::Int24);
    // The explicit length of 16 keeps the zero bytes, at the first of which a plain C string would
    // end: 4 for RIFF, 4 of size, 4 for WAVE, 4 for "fmt ".
    std::ofstream(path("riff.csv"), std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    // Taken after the last input is written and before the run, so any difference later comes from
    // the tool.
    const auto before = contents();
    const ToolRun r = run(GetParam().args);
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string option = GetParam().args[0], value = expand(GetParam().args[1]);
    std::string message = GetParam().message;
    // Messages without PATH, as in the cases for new names, stay as written.
    if (const std::size_t at = message.find("PATH"); at != std::string::npos) message.replace(at, 4, value);
    // A substring search, so a row may give only the beginning of a message, as
    // midiUnderAnUpperCaseAudioName does.
    EXPECT_NE(r.err.find(option + " " + value + ": " + message), std::string::npos) << r.err;
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ForgottenName,
    ::testing::Values(
        SlipCase{"chartOverTheTake",
                 {"--chart", "DIR/take.wav", "DIR/take_lev.wav"},
                 "PATH is an audio file; did you forget the chart's file name?"},
        SlipCase{"csvOverAFlac",
                 {"--report-csv", "DIR/take.flac", "DIR/take_lev.wav"},
                 "PATH is an audio file; did you forget the report's file name?"},
        SlipCase{"jsonOverAWavWithoutExtension",
                 {"--report-json", "DIR/take", "DIR/in.wav", "DIR/out.wav"},
                 "PATH is an audio file; did you forget the report's file name?"},
        SlipCase{"midiOverAWavNamedMid",
                 {"--write-midi", "DIR/notes.mid", "DIR/take_lev.wav"},
                 "PATH is an audio file; did you forget the MIDI file's name?"},
        SlipCase{"aRiffWaveHeaderIsEnough",
                 {"--report-csv", "DIR/riff.csv", "DIR/in.wav"},
                 "PATH is an audio file; did you forget the report's file name?"},
        SlipCase{"chartUnderANewAudioName",
                 {"--chart", "DIR/new.wav", "DIR/in.wav"},
                 "the chart would be written under an audio file's name; did you forget the chart's file name?"},
        SlipCase{"midiUnderAnUpperCaseAudioName",
                 {"--write-midi", "DIR/NEW.FLAC", "DIR/in.wav"},
                 "the MIDI file would be written under an audio file's name"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(OutputSafety, EarlierReportsChartsAndMidiFilesAreStillReplaced) {
    std::ofstream(path("parts.csv")) << "part,start_seconds\n1,0.25\n";
    std::ofstream(path("parts.json")) << "{\"parts\": []}\n";
    std::ofstream(path("parts.svg")) << "<svg/>\n";
    // A bare 14-byte header chunk: format 0, one track, 0x01e0 = 480 ticks per quarter note. With
    // no track data behind it, any real note map is longer, which the size check below relies on.
    std::ofstream(path("notes.mid"), std::ios::binary) << std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xe0", 14);
    const ToolRun r = run({"--report-csv", "DIR/parts.csv", "--report-json", "DIR/parts.json", "--chart",
                           "DIR/parts.svg", "--write-midi", "DIR/notes.mid", "DIR/in.wav", "DIR/out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_text(path("parts.csv")), "part,start_seconds\n1,0.25\n");
    EXPECT_NE(read_text(path("parts.svg")), "<svg/>\n");
    EXPECT_GT(read_text(path("notes.mid")).size(), 14u);
}

} // namespace
