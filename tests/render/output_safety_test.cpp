// The renderer never harms a user's files: an output that is the input or another output, files
// the user may not replace, modes and symlinks, devices and standard streams, --no-clobber, and
// runs stopped by a signal. Everything goes through the built stavel-render, as a user runs it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "output_fixture.h"

namespace {

using namespace stavel::test;

// Each test runs the renderer on the scratch folder's in.wav, then compares its exit status, a
// fragment of its standard error and the files left behind with what it expects. Two tests take
// their cases from tables: one of argument lists that name one file twice, one of signals. Most
// runs go through run(), which waits for the tool to end, but the signal test forks its own child
// because it must act while the tool is still working. The expected statuses differ by cause: 2
// for outputs that clash, 1 for a destination that may not be replaced, and 128 plus the signal
// number for a stopped run.
struct SameFileCase {
    const char* name;
    std::vector<std::string> args;
};

class SameFile : public OutputSafety, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, IsRefusedBeforeAnythingIsWritten) {
    fs::create_directory(folder_ / "sub");
    // A hard link shares no path with in.wav and is no link to resolve, so comparing spellings or
    // resolved paths would miss it.
    fs::create_hard_link(path("in.wav"), path("hard.wav"));
    fs::create_symlink("in.wav", path("link.wav"));
    std::ofstream(path("out.wav")) << "earlier output";
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // Taken once all the set-up files exist, so any name the run adds or removes shows up. The
    // names say nothing of contents, which is why in.wav and out.wav are read back as well.
    const auto before = files();
    const ToolRun r = run(GetParam().args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("is the same file as"), std::string::npos) << r.err;
    EXPECT_EQ(files(), before);
    EXPECT_EQ(read_text(path("in.wav")), original_);
    EXPECT_EQ(read_text(path("out.wav")), "earlier output");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SameFile,
    ::testing::Values(
        SameFileCase{"outputIsTheInput", {"DIR/in.wav", "DIR/in.wav"}},
        SameFileCase{"throughAnotherSpelling", {"DIR/in.wav", "DIR/sub/../in.wav"}},
        SameFileCase{"throughAHardLink", {"DIR/in.wav", "DIR/hard.wav"}},
        SameFileCase{"throughASymlink", {"DIR/link.wav", "DIR/in.wav"}},
        SameFileCase{"reportIsTheInput", {"--report-csv", "DIR/in.wav", "DIR/in.wav", "DIR/out.wav"}},
        SameFileCase{"reportIsTheAudio", {"--report-json", "DIR/out.wav", "DIR/in.wav", "DIR/out.wav"}},
        SameFileCase{"chartIsAReport", {"--chart", "DIR/r", "--report-csv", "DIR/r", "DIR/in.wav", "DIR/out.wav"}},
        SameFileCase{"twoOutputsOnStdout", {"--report-csv", "-", "DIR/in.wav", "-"}},
        SameFileCase{"stdoutByItsDeviceName", {"--report-csv", "/dev/stdout", "DIR/in.wav", "-"}},
        SameFileCase{"stdoutThroughProc", {"--report-json", "-", "DIR/in.wav", "/proc/self/fd/1"}},
        SameFileCase{"stdoutByTwoNames", {"--report-csv", "/dev/fd/1", "--chart", "/dev/stdout", "DIR/in.wav"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(OutputSafety, FilesTheUserMayNotReplaceAreLeftAlone) {
    std::ofstream(path("locked.wav")) << "read-only take";
    // Renaming over a file needs write permission on its folder, not on the file, so the mode must
    // be looked at for this run to be refused. The same result is expected when the tests run as
    // root.
    fs::permissions(path("locked.wav"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ToolRun r = run({"DIR/in.wav", "DIR/locked.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("locked.wav") + "': it is write-protected"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(path("locked.wav")), "read-only take");

    if (::geteuid() == 0) { // only root can hand a file to another user
        std::ofstream(path("theirs.wav")) << "someone else's take";
        // The file keeps the mode it was created with, so its owner is the only thing changed
        // here.
        ASSERT_EQ(::chown(path("theirs.wav").c_str(), 65534, 65534), 0);
        r = run({"DIR/in.wav", "DIR/theirs.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("belongs to another user"), std::string::npos) << r.err;
        EXPECT_EQ(read_text(path("theirs.wav")), "someone else's take");
    }

    std::ofstream(path("kept.wav")) << "keep me";
    r = run({"-n", "DIR/in.wav", "DIR/kept.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--no-clobber"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(path("kept.wav")), "keep me");
    EXPECT_EQ(run({"--no-clobber", "DIR/in.wav", "DIR/new.wav"}).status, 0); // a new file is fine

    // Checked after refused and successful runs alike: neither kind may leave a name that starts
    // with a dot.
    std::vector<std::string> names = files();
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0);
}

TEST_F(OutputSafety, AReplacedFileKeepsItsModeAndASymlinkStaysALink) {
    std::ofstream(path("take.wav")) << "old take";
    fs::permissions(path("take.wav"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directory(folder_ / "takes");
    std::ofstream(path("takes/real.wav")) << "old real";
    // A relative link target is resolved from the link's own folder, so both links lead into
    // takes/ whatever the tool's working directory is.
    fs::create_symlink("takes/real.wav", path("latest.wav"));
    // The target does not exist yet, though its folder does: the run has to create takes/new.wav
    // and leave the link in place.
    fs::create_symlink("takes/new.wav", path("dangling.wav"));

    for (const char* out : {"DIR/take.wav", "DIR/latest.wav", "DIR/dangling.wav"}) {
        const ToolRun r = run({"-q", "DIR/in.wav", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "") << "-q prints nothing but warnings and errors";
    }
    EXPECT_TRUE(is_wav(read_text(path("take.wav"))));
    // A new file renamed into place would bring its own mode along, so 0640 survives only if it is
    // carried over.
    EXPECT_EQ(fs::status(path("take.wav")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(path("latest.wav")));
    EXPECT_TRUE(is_wav(read_text(path("takes/real.wav"))));
    EXPECT_TRUE(fs::is_symlink(path("dangling.wav")));
    EXPECT_TRUE(is_wav(read_text(path("takes/new.wav"))));
}

TEST_F(OutputSafety, DevicesAndStandardStreamsAreWrittenNotReplaced) {
    // Devices: written to, still devices afterwards (two reports may share /dev/null).
    ToolRun r = run({"--report-csv", "/dev/null", "--report-json", "/dev/null", "DIR/in.wav", "/dev/null"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Run as root, a rename onto /dev/null would succeed and leave a regular file there.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A report on standard output; the words move to standard error.
    r = run({"--report-csv", "-", "DIR/in.wav", "DIR/out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Position 0 matters: a single word printed before the header would spoil the CSV for whatever
    // reads the pipe.
    EXPECT_EQ(r.out.rfind("part,start_seconds", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("levelled file:"), std::string::npos);

    // Audio from standard input to standard output, as a filter in a pipe.
    r = run({"-", "-"}, path("in.wav"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_wav(r.out));
    std::ofstream(path("piped.wav"), std::ios::binary) << r.out;
    // Only the lengths are compared, since levelling may change the samples.
    EXPECT_EQ(read_clip(path("piped.wav")).frames(), read_clip(path("in.wav")).frames());
}

// A run stopped by a signal while its outputs wait: the audio goes to a FIFO that nobody reads,
// so the tool is sure to be blocked there or rendering when the signal comes.
struct SignalCase {
    int signal_number;
    // The exit status expected, 128 plus the signal's number: SIGINT is 2, so 130.
    int status;
};

class Interrupts : public OutputSafety, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Interrupts, LeaveNoTemporaryAndEveryFileAsItWas) {
    ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
    std::ofstream(path("parts.csv")) << "earlier report";
    // Built before the fork, so the child only makes system calls on ready strings before it
    // becomes the tool.
    const std::string tool = STAVEL_RENDER_PATH, csv = path("parts.csv"), in = path("in.wav"), fifo = path("pipe.wav");
    const std::string err_path = path("err.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's errors go to a file, which the parent reads once the child has ended.
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::execl(tool.c_str(), tool.c_str(), "--report-csv", csv.c_str(), in.c_str(), fifo.c_str(), nullptr);
        ::_exit(127);
    }
    // The hidden report appears once the outputs are open (the signal handlers are in place).
    const auto hidden_report = [&] {
        for (const std::string& n : files())
            if (n.rfind(".parts.csv.", 0) == 0) return true;
        return false;
    };
    // One deadline covers both waits: if the hidden report takes 2 s to appear, 18 s are left for
    // the tool to stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hidden_report() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Not an ASSERT, which would return here and leave the child running without being signalled
    // or reaped.
    EXPECT_TRUE(hidden_report());
    ::kill(child, GetParam().signal_number);
    int raw = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs; any other result ends the loop.
    while (::waitpid(child, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &raw, 0);
            // FAIL returns from the test, so the child is killed and reaped first.
            FAIL() << "stavel-render did not stop";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The tool has to catch the signal and exit by itself; death by the signal's default action
    // counts as a failure.
    ASSERT_TRUE(WIFEXITED(raw)) << "died of signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    EXPECT_EQ(WEXITSTATUS(raw), GetParam().status);
    EXPECT_NE(read_text(err_path).find("no file was replaced"), std::string::npos) << read_text(err_path);
    // Removed so that the exact list of files below holds.
    fs::remove(err_path);
    EXPECT_EQ(read_text(path("parts.csv")), "earlier report");
    // The FIFO is still there and the hidden report is gone.
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "parts.csv", "pipe.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupts,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143}, SignalCase{SIGHUP, 129}),
                         [](const auto& test) { return std::to_string(test.param.status); });

} // namespace
