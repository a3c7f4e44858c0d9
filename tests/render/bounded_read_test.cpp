// A small file read whole, never past its bound: at the bound exactly, one byte over, and from a
// pipe whose writer never stops (it is left blocked, not drained).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "bounded_read.h"
#include "render_error.h"
#include "render_fixture.h"

namespace {

using namespace stavel::test;
using stavel::render::read_at_most;

constexpr std::size_t limit = 1000;

struct SizeCase {
    const char* name;
    std::size_t size;
    bool fits;
};

class BoundedRead : public ScratchFolder, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BoundedRead, TakesAFileUpToTheBound) {
    const std::string bytes(GetParam().size, 'x');
    std::ofstream(path("f"), std::ios::binary) << bytes;
    const auto read = read_at_most(path("f"), limit, "MIDI file");
    ASSERT_EQ(read.has_value(), GetParam().fits);
    if (read) { EXPECT_EQ(std::string(read->begin(), read->end()), bytes); }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoundedRead,
                         ::testing::Values(SizeCase{"empty", 0, true}, SizeCase{"atTheBound", limit, true},
                                           SizeCase{"oneByteOver", limit + 1, false},
                                           SizeCase{"farOver", 100 * limit, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScratchFolder, AnEndlessPipeIsReadOnlyToItsBound) {
    ::signal(SIGPIPE, SIG_IGN); // the writer sees EPIPE when the reader is done
    ASSERT_EQ(::mkfifo(path("endless").c_str(), 0600), 0);
    std::atomic<std::size_t> written{0};
    std::thread writer([&] {
        const int fd = ::open(path("endless").c_str(), O_WRONLY);
        const std::string chunk(4096, 'z');
        while (fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0) written += chunk.size();
        if (fd >= 0) ::close(fd);
    });
    const auto read = read_at_most(path("endless"), 256 * limit, "MIDI file");
    writer.join();
    EXPECT_FALSE(read.has_value());
    // What was read, plus at most a pipe's buffer the writer filled before the reader left.
    EXPECT_LT(written.load(), 256 * limit + (std::size_t(1) << 20));
}

TEST_F(ScratchFolder, ADirectoryOrAMissingFileIsNamedInTheError) {
    for (const std::string& p : {path(""), path("none.mid")}) {
        try {
            read_at_most(p, limit, "MIDI file");
            ADD_FAILURE() << p;
        } catch (const stavel::render::RenderError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot open MIDI file '" + p + "'"), std::string::npos) << e.what();
        }
    }
}

} // namespace
