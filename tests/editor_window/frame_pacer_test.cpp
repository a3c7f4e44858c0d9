// When the editor window draws: only when something would change, rate-limited under input, and
// never back to back after a slow frame. Times are made up; nothing waits.

#include <gtest/gtest.h>

#include "window/frame_pacer.h"

namespace window::test {
namespace {

using namespace std::chrono_literals;

class FramePacing : public ::testing::Test {
protected:
    FramePacer pacer;
    FramePacer::TimePoint t0 = FramePacer::Clock::now();

    FramePacer::TimePoint at(FramePacer::Duration offset) const { return t0 + offset; }

    // A frame starting at `start` that took `duration`.
    void draw(FramePacer::Duration start, FramePacer::Duration duration = 2ms) {
        pacer.frame_drawn(at(start), at(start + duration));
    }
};

TEST_F(FramePacing, FirstTickDrawsThenIdleTicksDoNot) {
    EXPECT_TRUE(pacer.should_draw_on_tick(at(0ms), false));
    draw(0ms);
    for (auto tick : {30ms, 60ms, 90ms, 3000ms})
        EXPECT_FALSE(pacer.should_draw_on_tick(at(tick), false)) << tick.count();
}

TEST_F(FramePacing, ChangedContentDrawsOnTheNextTickOnce) {
    draw(0ms);
    pacer.request_frame();
    EXPECT_TRUE(pacer.should_draw_on_tick(at(30ms), false));
    draw(30ms);
    EXPECT_FALSE(pacer.should_draw_on_tick(at(60ms), false));
}

// Input draws at once, but input frames start at most every 8 ms; a skipped one stays due and the
// timer picks it up. For a while after input every tick draws (tooltip delays, hover settling),
// then the window rests again.
TEST_F(FramePacing, InputIsRateLimitedAndSettles) {
    draw(0ms);
    pacer.on_input(at(20ms));
    EXPECT_TRUE(pacer.should_draw_on_input(at(20ms)));
    draw(20ms);
    pacer.on_input(at(24ms));
    EXPECT_FALSE(pacer.should_draw_on_input(at(24ms))) << "4 ms after the last input frame";
    EXPECT_TRUE(pacer.frame_due());
    EXPECT_TRUE(pacer.should_draw_on_tick(at(40ms), false));
    draw(40ms);
    EXPECT_TRUE(pacer.should_draw_on_tick(at(70ms), false)) << "settling after input";
    draw(70ms);
    const auto settled = 24ms + FramePacer::settle_after_input;
    EXPECT_FALSE(pacer.should_draw_on_tick(at(settled + 30ms), false));
}

TEST_F(FramePacing, HeldInputKeepsTicking) {
    draw(0ms);
    EXPECT_TRUE(pacer.should_draw_on_tick(at(5000ms), true)) << "a held key repeats, a text cursor blinks";
}

// A frame that took 50 ms (a software renderer, a huge window) is followed by at least 50 ms of
// rest, whatever asks for the next: the host's GUI thread never draws without a break.
// The first frame (shaders, fonts) is slow by nature and buys no rest.
TEST_F(FramePacing, SlowFrameBuysEqualRest) {
    draw(0ms, 200ms);
    pacer.request_frame();
    EXPECT_TRUE(pacer.should_draw_on_tick(at(230ms), false)) << "after the first frame";
    draw(230ms, 50ms); // ends at 280 ms
    pacer.request_frame();
    pacer.on_input(at(290ms));
    EXPECT_FALSE(pacer.should_draw_on_tick(at(310ms), true));
    EXPECT_FALSE(pacer.should_draw_on_input(at(329ms)));
    EXPECT_TRUE(pacer.should_draw_on_input(at(330ms)));
    EXPECT_TRUE(pacer.should_draw_on_tick(at(330ms), false));
}

TEST_F(FramePacing, TickRightAfterAFrameWaits) {
    draw(0ms, 1ms);
    pacer.request_frame();
    EXPECT_FALSE(pacer.should_draw_on_tick(at(5ms), false)) << "less than 10 ms after the last frame ended";
    EXPECT_TRUE(pacer.should_draw_on_tick(at(11ms), false));
}

} // namespace
} // namespace window::test
