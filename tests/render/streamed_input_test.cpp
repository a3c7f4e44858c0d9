// An input that can be read only once (standard input, a FIFO, a pipe from <(...)) and audio on
// standard output give the same parts, notes and audio as files do: the mode never depends on
// what the input or the output is, and the copy of the input leaves nothing in TMPDIR.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "output_fixture.h"

namespace {

using namespace stavel::test;

struct StreamCase {
    const char* name;
    const char* command; // bash; $T the tool, $O the shared options, $D the folder
};

class ShellRun : public OutputSafety {
protected:
    // Runs `command` under bash with TMPDIR in the folder; returns its exit status.
    int shell(const std::string& command) {
        fs::create_directory(folder_ / "tmp");
        const std::string script = "T=" + quoted(STAVEL_RENDER_PATH) + "; D=" + quoted(folder_.string()) +
                                   "; export TMPDIR=\"$D/tmp\"; O=(-q --report-csv \"$D/parts.csv\" --write-midi "
                                   "\"$D/notes.mid\"); " +
                                   command;
        const int raw = std::system(("bash -c " + quoted(script)).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

class StreamedInput : public ShellRun, public ::testing::WithParamInterface<StreamCase> {
protected:
    struct Outputs {
        std::string audio, parts, notes;
    };
    Outputs outputs() const {
        return {read_text(path("out.wav")), read_text(path("parts.csv")), read_text(path("notes.mid"))};
    }
};

TEST_P(StreamedInput, GivesTheSamePartsAndAudioAsFiles) {
    ASSERT_EQ(shell("\"$T\" \"${O[@]}\" \"$D/in.wav\" \"$D/out.wav\""), 0);
    const Outputs from_files = outputs();
    // The notes were found: more parts than the 1/4 grid's two in 1.5 s.
    EXPECT_GE(std::count(from_files.parts.begin(), from_files.parts.end(), '\n'), 4) << from_files.parts;
    for (const char* name : {"out.wav", "parts.csv", "notes.mid"}) fs::remove(path(name));

    ASSERT_EQ(shell(GetParam().command), 0);
    const Outputs streamed = outputs();
    EXPECT_TRUE(is_wav(streamed.audio));
    EXPECT_EQ(streamed.parts, from_files.parts);
    EXPECT_EQ(streamed.notes, from_files.notes);
    EXPECT_TRUE(streamed.audio == from_files.audio) << "the levelled audio differs";
    EXPECT_TRUE(fs::is_empty(folder_ / "tmp")) << "the copy of the input was left in TMPDIR";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StreamedInput,
    ::testing::Values(
        StreamCase{"audioToStandardOutput", "\"$T\" \"${O[@]}\" \"$D/in.wav\" - >\"$D/out.wav\""},
        StreamCase{"detectToStandardOutput", "\"$T\" --detect \"${O[@]}\" \"$D/in.wav\" - | cat >\"$D/out.wav\""},
        StreamCase{"standardInputFromAFile", "\"$T\" \"${O[@]}\" - \"$D/out.wav\" <\"$D/in.wav\""},
        StreamCase{"standardInputFromAPipe", "cat \"$D/in.wav\" | \"$T\" \"${O[@]}\" - \"$D/out.wav\""},
        StreamCase{"pipeToPipe", "cat \"$D/in.wav\" | \"$T\" \"${O[@]}\" - - | cat >\"$D/out.wav\""},
        StreamCase{"detectOnStandardInput", "cat \"$D/in.wav\" | \"$T\" --detect \"${O[@]}\" - \"$D/out.wav\""},
        StreamCase{"processSubstitution", "\"$T\" \"${O[@]}\" <(cat \"$D/in.wav\") \"$D/out.wav\""},
        // The writer is stopped after the run, so that a run that never opened the FIFO fails, not hangs.
        StreamCase{"fifo",
                   "mkfifo \"$D/in.fifo\" && { cat \"$D/in.wav\" >\"$D/in.fifo\" & w=$!; } && "
                   "\"$T\" \"${O[@]}\" \"$D/in.fifo\" \"$D/out.wav\"; s=$?; kill $w 2>/dev/null; wait; exit $s"}),
    [](const auto& test) { return std::string(test.param.name); });

// A stop while the input is being copied (its writer has sent a little and holds the FIFO open)
// ends the run at once and leaves no copy and no output.
TEST_F(OutputSafety, AStopWhileTheInputIsCopiedLeavesNothing) {
    ASSERT_EQ(::mkfifo(path("in.fifo").c_str(), 0600), 0);
    fs::create_directory(folder_ / "tmp");
    const int writer = ::open(path("in.fifo").c_str(), O_RDWR); // never blocks, and keeps the FIFO open
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, original_.data(), 4096), 4096);
    ::setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
    const pid_t child = start({"DIR/in.fifo", "DIR/out.wav"}, path("err.txt"));
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(wait_for([&] {
        int pending = 0;
        return ::ioctl(writer, FIONREAD, &pending) == 0 && pending == 0;
    }));
    ::kill(child, SIGTERM);
    const int raw = wait_exit(child);
    ::close(writer);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 143) << read_text(path("err.txt"));
    EXPECT_FALSE(fs::exists(path("out.wav")));
    EXPECT_TRUE(hidden_files().empty());
    EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
}

// Audio on standard output under any of its names is the file alone: the words go to standard error.
TEST_F(OutputSafety, AudioOnStandardOutputByAnyNameGetsNoWordsMixedIn) {
    ASSERT_EQ(run({"DIR/in.wav", "DIR/out.wav"}).status, 0);
    const std::string levelled = read_text(path("out.wav"));
    for (const char* name : {"-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        const ToolRun r = run({"DIR/in.wav", name});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_TRUE(r.out == levelled) << name << ": standard output holds more or less than the levelled file";
        EXPECT_NE(r.err.find("levelled file:"), std::string::npos) << name;
    }
}

// Standard output as a pipe, named twice: refused before anything is written, as for files.
TEST_F(ShellRun, StandardOutputAsAPipeTakesOneOutput) {
    for (const char* report : {"/dev/stdout", "/proc/self/fd/1", "-"}) {
        const std::string command = std::string("set -o pipefail; \"$T\" --report-csv ") + report +
                                    " \"$D/in.wav\" - 2>\"$D/err.txt\" | cat >\"$D/piped\"";
        EXPECT_EQ(shell(command), 2) << report;
        EXPECT_NE(read_text(path("err.txt")).find("only one output can go to standard output"), std::string::npos)
            << read_text(path("err.txt"));
        EXPECT_EQ(read_text(path("piped")), "") << report;
    }
}

} // namespace
