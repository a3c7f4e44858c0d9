// Bad input through the command line: a clear message, a non-zero exit status, and no output file
// (an existing one is left as it was, and no temporary file is left behind).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "render_fixture.h"
#include "run_tool.h"

// Runs the command-line tool on a table of faulty invocations and checks exit status, stderr and
// the folder's contents. The fixture fills a fresh folder with one usable clip and several broken
// inputs; the test then turns a row's placeholders into real paths, lists the folder, runs the
// tool and compares. A separate test at the end covers runs that succeed and what they print. The
// mark below is a macro because the table joins it to neighbouring string literals at compile
// time, long before the folder's path is known.
#define TEST_DIR_MARK "<dir>/"

namespace {

using namespace stavel::test;
using stavel::render::SampleFormat;

struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args; // "IN", "OUT" and "DIR/" stand for paths in the test's folder
    int status;
    // A fragment that must occur somewhere in stderr, not the whole text.
    const char* message;
};

// ScratchFolder already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RenderErrors : public ScratchFolder, public ::testing::WithParamInterface<ErrorCase> {
protected:
    // The base must run first: it creates the folder that path() points into. All inputs are made
    // here, before the test lists the folder, so they don't count as files the tool left behind.
    void SetUp() override {
        ScratchFolder::SetUp();
        // The one sound input, for rows whose fault lies elsewhere. Its two notes start at 0.25 s
        // and 0.75 s and last 0.45 s, so the second ends just at the clip's 1.2 s.
        write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 2, 1), 1.2, 48000, 2));
        // No notes gives half a second of silence: the file is well formed and only its sample
        // rate is out of the ordinary. The three-channel clip isolates its fault in the same way.
        write_clip(path("four-k.wav"), make_clip({}, 0.5, 4000, 1));
        write_clip(path("three.wav"), make_clip({}, 0.5, 48000, 3));
        // Zero seconds gives zero frames, which is a readable file with nothing in it, unlike
        // text.wav, which isn't audio at all.
        write_clip(path("empty.wav"), make_clip({}, 0.0, 48000, 2));
        std::ofstream(path("text.wav")) << "this is not audio\n";
        std::ofstream(path("not-a-plugin.clap")) << "this is not a plug-in\n";
        std::ofstream(path("bad.mid")) << "RIFF....";
        // The right opening bytes, so that a complaint about this file is about its size and not
        // its signature. The temporary stream closes at the end of the statement, before the file
        // is resized.
        std::ofstream(path("huge.mid")) << "MThd";
        // One byte past the bound: 64 × 1048576 + 1 = 67108865 bytes.
        fs::resize_file(path("huge.mid"), (std::uintmax_t(64) << 20) + 1);
        // Text that no render would write, so any touch of the old output shows when it is read
        // back.
        std::ofstream(path("out.wav")) << "earlier output";
    }
    // Replaces "DIR/" only at the start of an argument; options and paths such as /dev/zero pass
    // unchanged. The bare form is tested first because path("") would end in a slash, while the
    // folder itself is meant without one.
    std::string expand(const std::string& arg) const {
        if (arg == "DIR/") return folder_.string();
        if (arg.rfind("DIR/", 0) == 0) return path(arg.substr(4));
        return arg;
    }
};

TEST_P(RenderErrors, FailCleanly) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    // Names only, sorted, and not of subfolders; hidden files are included, so a leftover
    // temporary with a leading dot would show too.
    const auto before = files();
    const ToolRun run = run_tool(args, folder_);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string message = c.message; // TEST_DIR_MARK stands for the test's folder
    // path("") ends in a slash, as the mark does, so "<dir>/nothing.wav" becomes the full path of
    // nothing.wav. The search restarts from the front and ends because the path put in doesn't
    // contain the mark.
    for (std::size_t at; (at = message.find(TEST_DIR_MARK)) != std::string::npos;)
        message.replace(at, std::strlen(TEST_DIR_MARK), path(""));
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // Raw texts of the system and its libraries must not leak through. The search is
    // case-sensitive: the tool's own "no such file" passes, "No such file or directory" fails.
    for (const char* jargon :
         {"No such file or directory", "System error", "Format not recognised", "File contains data", "dlopen"})
        EXPECT_EQ(run.err.find(jargon), std::string::npos) << "library jargon: " << run.err;
    EXPECT_EQ(files(), before);                              // nothing new, no temporary left
    EXPECT_EQ(read_text(path("out.wav")), "earlier output"); // the old output untouched
}

// Rows can stand in any order, since each runs in its own folder. The function at the end supplies
// the names, as in BadInput/RenderErrors.FailCleanly/missingInput.
INSTANTIATE_TEST_SUITE_P(
    BadInput, RenderErrors,
    ::testing::Values(
        // Files that cannot be read or written: status 1, the file and the reason in plain words.
        ErrorCase{"missingInput",
                  {"DIR/nothing.wav", "DIR/out.wav"},
                  1,
                  "cannot open '" TEST_DIR_MARK "nothing.wav': no such file"},
        ErrorCase{
            "unreadableInput", {"DIR/text.wav", "DIR/out.wav"}, 1, "text.wav': not audio in a format this tool reads"},
        // Read where it is, not copied like a pipe: a device that never ends must not fill TMPDIR.
        ErrorCase{"endlessDeviceAsInput", {"/dev/zero", "DIR/out.wav"}, 1, "'/dev/zero': not audio in a format"},
        ErrorCase{"emptyInput", {"DIR/empty.wav", "DIR/out.wav"}, 1, "holds no audio"},
        ErrorCase{"threeChannels", {"DIR/three.wav", "DIR/out.wav"}, 1, "unsupported channel count"},
        ErrorCase{"sampleRateTooLow", {"DIR/four-k.wav", "DIR/out.wav"}, 1, "unsupported sample rate"},
        ErrorCase{"notAPlugin",
                  {"--plugin", "DIR/not-a-plugin.clap", "DIR/in.wav", "DIR/out.wav"},
                  1,
                  "it is not a plug-in library"},
        ErrorCase{"missingPlugin",
                  {"--plugin", "DIR/none.clap", "DIR/in.wav", "DIR/out.wav"},
                  1,
                  "none.clap' as a CLAP plug-in: no such file"},
        // A bare name is a file here, never a library found on the search path.
        ErrorCase{"bareClapNameIsNoSearch",
                  {"--plugin", "libc.so.6", "DIR/in.wav", "DIR/out.wav"},
                  1,
                  "'libc.so.6' as a CLAP plug-in: no such file"},
        ErrorCase{"badMidi",
                  {"--midi", "DIR/bad.mid", "--set", "source=MIDI", "DIR/in.wav", "DIR/out.wav"},
                  1,
                  "not a Standard MIDI File"},
        ErrorCase{"missingMidi", {"--midi", "DIR/none.mid", "DIR/in.wav", "DIR/out.wav"}, 1, "cannot open MIDI file"},
        // Read no further than the bound: /dev/zero never ends, the sparse file costs nothing to make.
        ErrorCase{"endlessMidi",
                  {"--midi", "/dev/zero", "--set", "source=MIDI", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "'/dev/zero' is larger than 64 MB"},
        ErrorCase{"hugeMidi",
                  {"--midi", "DIR/huge.mid", "--set", "source=MIDI", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "huge.mid' is larger than 64 MB"},
        ErrorCase{"missingFolder",
                  {"DIR/in.wav", "DIR/nodir/out.wav"},
                  1,
                  "cannot create '" TEST_DIR_MARK "nodir/out.wav': no such directory"},
        ErrorCase{"reportInMissingFolder",
                  {"--report-json", "DIR/no/parts.json", "DIR/in.wav", "DIR/out.wav"},
                  1,
                  "parts.json': no such directory"},
        ErrorCase{"outputIsAFolder", {"DIR/in.wav", "DIR/"}, 1, "it is a directory"},
        // Mistakes in what was typed: status 2, whatever the kind.
        ErrorCase{"unknownParameter",
                  {"--set", "loudness=-3", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "unknown parameter id 'loudness'"},
        ErrorCase{"valueNotANumber",
                  {"--set", "target=loud", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "'loud' is not a value of Target"},
        ErrorCase{"unitMisspelt",
                  {"--set", "target=-12 LUF", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "'-12 LUF' is not a value of Target"},
        ErrorCase{"unknownVariant", {"--set", "grid=1/3", "DIR/in.wav", "DIR/out.wav"}, 2, "one of 1 bar, 1/2"},
        ErrorCase{"outputDirIsAFile", {"-o", "DIR/in.wav", "DIR/in.wav"}, 1, "in.wav': it is not a directory"},
        ErrorCase{"missingOutputDir", {"-o", "DIR/none", "DIR/in.wav"}, 1, "none': no such directory"},
        ErrorCase{"belowTheRange",
                  {"--set", "target=-100", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "target=-100 is outside the range of Target: -40 to 0 LUFS"},
        ErrorCase{"aboveTheRange",
                  {"--set", "output=+13 dB", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "outside the range of Output: -12 to 12 dB"},
        ErrorCase{
            "midiSourceWithoutMidi", {"--set", "source=MIDI", "DIR/in.wav", "DIR/out.wav"}, 2, "give them with --midi"},
        ErrorCase{"unknownOutputType", {"DIR/in.wav", "DIR/out.mp3"}, 2, "unknown file type '.mp3'"},
        ErrorCase{"floatInFlac", {"--format", "float", "DIR/in.wav", "DIR/out.flac"}, 2, "FLAC holds 16-bit or 24-bit"},
        ErrorCase{"badTempo", {"--tempo", "0", "DIR/in.wav", "DIR/out.wav"}, 2, "--tempo takes"},
        ErrorCase{"unknownOption", {"--louder", "DIR/in.wav", "DIR/out.wav"}, 2, "unknown option '--louder'"},
        ErrorCase{"quietAndParts", {"-q", "-v", "DIR/in.wav", "DIR/out.wav"}, 2, "give one of them"},
        ErrorCase{"oneFileOnly", {"DIR/in.wav"}, 2, "one input file and one output file"},
        ErrorCase{"midiInMissingFolder",
                  {"--write-midi", "DIR/no/notes.mid", "DIR/in.wav", "DIR/out.wav"},
                  1,
                  "cannot create"},
        ErrorCase{"onlyMidiInMissingFolder", {"--write-midi", "DIR/no/notes.mid", "DIR/in.wav"}, 1, "cannot create"},
        ErrorCase{"midiOntoAFolder", {"--write-midi", "DIR/", "DIR/in.wav"}, 1, "it is a directory"},
        ErrorCase{"midiFromUnreadableInput", {"--write-midi", "DIR/notes.mid", "DIR/text.wav"}, 1, "cannot read"},
        ErrorCase{"detectWithMidiNotes",
                  {"--detect", "--midi", "DIR/bad.mid", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "leave out --midi"},
        ErrorCase{"detectWithSource",
                  {"--detect", "--set", "source=Audio", "DIR/in.wav", "DIR/out.wav"},
                  2,
                  "leave out --set source=Audio"},
        ErrorCase{"writeMidiInRealtime",
                  {"--realtime", "--write-midi", "DIR/n.mid", "DIR/in.wav"},
                  2,
                  "leave out --realtime"},
        ErrorCase{"reportInABatch",
                  {"-o", "DIR/", "--report-csv", "DIR/p.csv", "DIR/in.wav"},
                  2,
                  "--report-csv belongs to one file"},
        ErrorCase{"noteMapInABatch",
                  {"-o", "DIR/", "--write-midi", "DIR/n.mid", "DIR/in.wav"},
                  2,
                  "--write-midi belongs to one file"}),
    [](const auto& test) { return std::string(test.param.name); });

// Starts from an empty folder, without the broken inputs, so the test can state the complete list
// of files afterwards.
class RenderCommand : public ScratchFolder {};

TEST_F(RenderCommand, PrintsTheSummaryAndWhereTheFilesAreAndThePartsOnRequest) {
    // Written as 16-bit instead of the helper's default float, so that "16-bit" in the output can
    // only match if the input's format was taken over.
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 6, 4), 3.5, 48000, 1), SampleFormat::Int16);
    const ToolRun run =
        run_tool({"--set", "segment=Notes", "--chart", path("chart.svg"), path("in.wav"), path("out.wav")}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    // The loop below looks for the same words with the table switched on, so this check can't go
    // on passing unnoticed if the heading is reworded.
    EXPECT_EQ(run.out.find("loudness in"), std::string::npos) << "the table only on request: " << run.out;
    EXPECT_NE(run.out.find("spread before"), std::string::npos);
    EXPECT_NE(run.out.find("levelled file: " + path("out.wav")), std::string::npos);
    EXPECT_NE(run.out.find("chart: " + path("chart.svg")), std::string::npos);
    EXPECT_NE(run.out.find("16-bit"), std::string::npos); // the input's own sample format
    EXPECT_EQ(run.err, "");                               // no progress bar when stderr is no terminal
    // files() sorts its result, so the expected names must be in alphabetical order.
    EXPECT_EQ(files(), (std::vector<std::string>{"chart.svg", "in.wav", "out.wav"}));

    // Both spellings must add the table and keep the summary. These runs write over the out.wav of
    // the run above.
    for (const char* list : {"-v", "--parts"}) {
        const ToolRun listed = run_tool({list, "--set", "segment=Notes", path("in.wav"), path("out.wav")}, folder_);
        ASSERT_EQ(listed.status, 0) << listed.err;
        EXPECT_NE(listed.out.find("loudness in"), std::string::npos) << list;
        EXPECT_NE(listed.out.find("spread before"), std::string::npos) << list;
    }
}

} // namespace
