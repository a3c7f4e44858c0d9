// An existing output is replaced as cp replaces it: with other hard links it is written in place,
// through its own inode, so every link sees the new content; else the new file keeps its mode,
// group and extended attributes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "file_attributes.h"
#include "output_fixture.h"

namespace {

using namespace stavel::test;

struct stat stat_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// A group the test may give a file other than its present one: any for root, else one the user is in.
std::optional<gid_t> another_group(gid_t present) {
    if (::geteuid() == 0) return present == 12345 ? 12346 : 12345;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != present) return groups[i];
    return std::nullopt;
}

struct LinkCase {
    const char* name;
    std::vector<std::string> args;
    const char* destination; // in the folder; "other" is its second hard link, "via-NAME" a symlink to it
};

class HardLinked : public OutputSafety, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(HardLinked, IsWrittenInPlaceSoEveryLinkSeesTheNewContent) {
    const std::string destination = path(GetParam().destination);
    std::ofstream(destination) << "earlier content";
    fs::create_hard_link(destination, path("other"));
    fs::create_symlink(GetParam().destination, path(std::string("via-") + GetParam().destination));
    ASSERT_EQ(::chmod(destination.c_str(), 0640), 0);
    const struct stat before = stat_of(destination);

    const ToolRun r = run(GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    const struct stat after = stat_of(destination);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    const std::string content = read_text(destination);
    EXPECT_NE(content, "earlier content");
    EXPECT_EQ(read_text(path("other")), content);
    EXPECT_TRUE(fs::is_symlink(path(std::string("via-") + GetParam().destination)));
    EXPECT_TRUE(hidden_files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, HardLinked,
    ::testing::Values(LinkCase{"audio", {"DIR/in.wav", "DIR/out.wav"}, "out.wav"},
                      LinkCase{"report", {"--report-csv", "DIR/parts.csv", "DIR/in.wav"}, "parts.csv"},
                      LinkCase{"throughASymlink", {"DIR/in.wav", "DIR/via-out.wav"}, "out.wav"},
                      LinkCase{"chart", {"--chart", "DIR/c.svg", "DIR/in.wav", "DIR/out.wav"}, "c.svg"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(OutputSafety, AReplacedFileKeepsItsGroupModeAndExtendedAttributes) {
    const std::string out = path("out.wav");
    std::ofstream(out) << "earlier content";
    ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
    if (::setxattr(out.c_str(), "user.take", "3", 1, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
    const std::optional<gid_t> group = another_group(stat_of(out).st_gid);
    if (group) { ASSERT_EQ(::chown(out.c_str(), uid_t(-1), *group), 0); }
    const struct stat before = stat_of(out);

    const ToolRun r = run({"DIR/in.wav", "DIR/out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    const struct stat after = stat_of(out);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced, not written over
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    char value[8] = {};
    EXPECT_EQ(::getxattr(out.c_str(), "user.take", value, sizeof value), 1);
    EXPECT_STREQ(value, "3");
    EXPECT_TRUE(is_wav(read_text(out)));
}

// Attributes the new file cannot take are named, not fatal: a device takes no user.* attribute.
TEST_F(ScratchFolder, AttributesThatCannotBeSetAreNamed) {
    std::ofstream(path("f")) << "x";
    if (::setxattr(path("f").c_str(), "user.take", "3", 1, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(::setxattr(path("f").c_str(), "user.room", "B", 1, 0), 0);
    const int device = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(device, 0);
    std::vector<std::string> skipped = stavel::render::copy_extended_attributes(path("f"), device);
    ::close(device);
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{"user.room", "user.take"}));
}

} // namespace
