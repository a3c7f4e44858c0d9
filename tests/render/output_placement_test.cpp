// How a run's outputs reach their names: all together or none, an honest account of what a stop
// had already replaced, -n that cannot lose a race, and hidden temporaries that neither outlive a
// killed run nor limit the names an output may have. Through the built stavel-render.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "output_fixture.h"
#include "partial_files.h"

namespace {

using namespace stavel::test;

// Reads a FIFO to its end, releasing the run that writes it.
void drain(const std::string& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {}
    ::close(fd);
}

// A process id that no process has: a child that has exited and been reaped.
pid_t dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A run held at its FIFO report while one output's destination changes under it: the change is
// found before any rename, so no output is replaced and no new name is left.
enum class Change { removeFolder, destinationBecomesDirectory };

struct ChangeCase {
    const char* name;
    std::vector<std::string> args; // the FIFO report is added
    Change change;
    const char* changed; // the output whose destination changes
    const char* reason;
};

class ChangedDestination : public OutputSafety, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedDestination, ReplacesNoOutput) {
    fs::create_directory(folder_ / "sub");
    ASSERT_EQ(::mkfifo(path("gate").c_str(), 0600), 0);
    std::ofstream(path("out.wav")) << "earlier take";
    std::ofstream(path("parts.csv")) << "earlier report";
    std::vector<std::string> args{"--report-json", "DIR/gate"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const std::string changed = expand(GetParam().changed);
    const fs::path folder = fs::path(changed).parent_path();
    std::string hidden = fs::path(changed).filename().string(); // its temporary's start
    hidden.insert(0, 1, '.');
    const pid_t child = start(args, path("err.txt"));
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(hidden, 0) == 0) return true;
        return false;
    }));
    if (GetParam().change == Change::removeFolder) fs::remove_all(folder);
    else {
        fs::remove(changed);
        fs::create_directory(changed);
    }
    drain(path("gate"));
    const int raw = wait_exit(child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string err = read_text(path("err.txt"));
    EXPECT_NE(err.find("cannot put '" + changed + "' in place: " + GetParam().reason), std::string::npos) << err;
    EXPECT_NE(err.find("; no file was replaced\n"), std::string::npos) << err;
    if (GetParam().changed != std::string("DIR/out.wav")) { EXPECT_EQ(read_text(path("out.wav")), "earlier take"); }
    if (GetParam().changed != std::string("DIR/parts.csv")) {
        EXPECT_EQ(read_text(path("parts.csv")), "earlier report");
    }
    EXPECT_FALSE(fs::exists(path("new.wav")) || fs::exists(path("new.csv")));
    EXPECT_EQ(hidden_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, ChangedDestination,
                         ::testing::Values(ChangeCase{"folderOfTheReportGone",
                                                      {"--report-csv", "DIR/sub/r.csv", "DIR/in.wav", "DIR/out.wav"},
                                                      Change::removeFolder,
                                                      "DIR/sub/r.csv",
                                                      "its folder '"},
                                           ChangeCase{
                                               "folderOfTheAudioGone",
                                               {"--report-csv", "DIR/parts.csv", "DIR/in.wav", "DIR/sub/out.wav"},
                                               Change::removeFolder,
                                               "DIR/sub/out.wav",
                                               "its folder '"},
                                           ChangeCase{"folderOfANewChartGoneBesideNewFiles",
                                                      {"--chart", "DIR/sub/c.svg", "--report-csv", "DIR/new.csv",
                                                       "DIR/in.wav", "DIR/new.wav"},
                                                      Change::removeFolder,
                                                      "DIR/sub/c.svg",
                                                      "its folder '"},
                                           ChangeCase{"reportBecameADirectoryBesideNewAudio",
                                                      {"--report-csv", "DIR/parts.csv", "DIR/in.wav", "DIR/new.wav"},
                                                      Change::destinationBecomesDirectory,
                                                      "DIR/parts.csv",
                                                      "it is now a directory"},
                                           ChangeCase{"audioBecameADirectoryBesideAReport",
                                                      {"--report-csv", "DIR/parts.csv", "DIR/in.wav", "DIR/out.wav"},
                                                      Change::destinationBecomesDirectory,
                                                      "DIR/out.wav",
                                                      "it is now a directory"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(OutputSafety, AStoppedBatchNamesTheFilesItHadReplaced) {
    fs::create_directory(folder_ / "src");
    fs::create_directory(folder_ / "bdst");
    for (const char* name : {"a.wav", "c.wav", "b.wav"}) fs::copy_file(path("in.wav"), path("src/") + name);
    std::ofstream(path("bdst/a.wav")) << "earlier a";
    ASSERT_EQ(::mkfifo(path("bdst/b.wav").c_str(), 0600), 0); // nobody reads it: the batch waits there
    const pid_t child =
        start({"-j", "1", "-o", "DIR/bdst", "DIR/src/a.wav", "DIR/src/c.wav", "DIR/src/b.wav"}, path("err.txt"));
    EXPECT_TRUE(wait_for([&] { return fs::exists(path("bdst/c.wav")); }));
    ::kill(child, SIGINT);
    const int raw = wait_exit(child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    const std::string err = read_text(path("err.txt"));
    EXPECT_NE(err.find("interrupted (SIGINT); already replaced: '" + path("bdst/a.wav") + "'; already created: '" +
                       path("bdst/c.wav") + "'\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("no file was replaced"), std::string::npos) << err;
    EXPECT_TRUE(is_wav(read_text(path("bdst/a.wav"))));
}

// Two -n runs racing for one new name, released together by a FIFO report they both write: one
// wins, the other keeps the winner's file, every time.
TEST_F(OutputSafety, NoClobberRunsRacingForOneNameLeaveOneWinner) {
    ASSERT_EQ(::mkfifo(path("gate").c_str(), 0600), 0);
    for (int round = 0; round < 5; ++round) {
        const std::string name = "DIR/race" + std::to_string(round) + ".wav";
        const pid_t first = start({"-n", "--report-csv", "DIR/gate", "DIR/in.wav", name}, path("err1.txt"));
        const pid_t second = start({"-n", "--report-csv", "DIR/gate", "DIR/in.wav", name}, path("err2.txt"));
        const int fd = ::open(path("gate").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const int raw1 = wait_exit(first), raw2 = wait_exit(second);
        ::close(fd);
        ASSERT_TRUE(WIFEXITED(raw1) && WIFEXITED(raw2));
        const std::string errors = read_text(path("err1.txt")) + read_text(path("err2.txt"));
        EXPECT_EQ(WEXITSTATUS(raw1) + WEXITSTATUS(raw2), 1) << errors;
        // The loser finds the name taken when it opens ("exists") or when it finishes ("appeared").
        EXPECT_NE(errors.find("and -n/--no-clobber keeps it"), std::string::npos) << errors;
        EXPECT_EQ(read_clip(expand(name)).frames(), read_clip(path("in.wav")).frames());
        EXPECT_EQ(hidden_files(), std::vector<std::string>{});
    }
}

TEST_F(OutputSafety, ALaterRunRemovesOnlyTheTemporariesOfItsNameWhoseWriterDied) {
    ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
    const pid_t killed = start({"--report-csv", "DIR/parts.csv", "DIR/in.wav", "DIR/pipe.wav"}, path("err.txt"));
    ASSERT_TRUE(wait_for([&] { return has_partial_of("parts.csv"); }));
    ::kill(killed, SIGKILL);
    wait_exit(killed);
    ASSERT_TRUE(has_partial_of("parts.csv")) << "a killed run cannot clean up";
    const std::string killed_partial = hidden_files().at(0);

    const std::string live = ".parts.csv." + std::to_string(::getpid()) + ".Ab3dE9.partial";
    const std::string other_name = ".other.csv." + std::to_string(dead_pid()) + ".Ab3dE9.partial";
    const std::string no_pid = ".parts.csv.Ab3dE9.partial"; // not one of ours to judge
    for (const std::string& n : {live, other_name, no_pid}) std::ofstream(path(n)) << "x";
    const ToolRun r = run({"--report-csv", "DIR/parts.csv", "DIR/in.wav", "DIR/out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> kept{live, other_name, no_pid};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(hidden_files(), kept) << killed_partial << " should be gone";
}

// Any valid name works, the longest too: a name too long for ".NAME.PID.XXXXXX.partial" gets a
// temporary named by its hash, and stale ones of it are found the same way.
class LongName : public OutputSafety, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LongName, IsWrittenAndItsStaleTemporariesRemoved) {
    const std::string name = std::string(GetParam() - 4, 'a') + ".wav";
    const std::string report = std::string(GetParam() - 4, 'r') + ".csv";
    const std::string stale = stavel::render::partial_prefix(name) + std::to_string(dead_pid()) + ".Ab3dE9.partial";
    ASSERT_LE(stale.size(), 255u);
    std::ofstream(path(stale)) << "x";
    const ToolRun r = run({"--report-csv", "DIR/" + report, "DIR/in.wav", "DIR/" + name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_wav(read_text(path(name))));
    EXPECT_NE(read_text(path(report)).find("part,"), std::string::npos);
    EXPECT_EQ(hidden_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongName,
                         ::testing::Values(std::size_t(228), std::size_t(229), std::size_t(240), std::size_t(255)));

} // namespace
