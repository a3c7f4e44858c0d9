// A full disk is named where it is: the destination's device, or TMPDIR when the output is first
// written whole to a temporary file there.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "output_fixture.h"
#include "output_file.h"

namespace {

using namespace stavel::test;

TEST_F(OutputSafety, AFullDestinationSaysNoSpaceIsLeftOnIt) {
    const ToolRun r = run({"DIR/in.wav", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write '/dev/full': no space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("TMPDIR"), std::string::npos) << r.err;
}

TEST(FailureReason, ADirectOutputsFullTemporaryNamesTmpdir) {
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", "/tmp", 1);
    {
        const stavel::render::OutputFile standard_output("-");
        const std::string reason = standard_output.failure_reason(ENOSPC);
        EXPECT_NE(reason.find("no space left on device in /tmp (TMPDIR)"), std::string::npos) << reason;
        EXPECT_EQ(standard_output.failure_reason(EIO), stavel::render::file_error_reason(EIO));
    }
    if (before) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

} // namespace
