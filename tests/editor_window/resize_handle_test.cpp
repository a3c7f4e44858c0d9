// The size a corner drag requests, without a window: pointer plus half the handle, at least the
// minimum, rounded to whole points.

#include <gtest/gtest.h>

#include "window/resize_handle.h"

namespace {

TEST(HandleRequestPoints, AddsHalfTheHandleRaisesToMinimumAndRounds) {
    const clapfw::WindowSize minimum{900, 620};
    const struct {
        ImVec2 pointer, origin;
        clapfw::WindowSize expected;
    } cases[] = {
        {{1000.0f, 700.0f}, {0.0f, 0.0f}, {1008, 708}},
        {{1000.4f, 700.6f}, {0.0f, 0.0f}, {1008, 709}},   // rounded to the nearest point
        {{1010.0f, 710.0f}, {10.0f, 10.0f}, {1008, 708}}, // relative to the content's corner
        {{-50.0f, 640.0f}, {0.0f, 0.0f}, {900, 648}},     // each side raised on its own
        {{0.0f, 0.0f}, {0.0f, 0.0f}, {900, 620}},
        {{1.0e9f, 1.0e9f}, {0.0f, 0.0f}, {1000000, 1000000}}, // far off screen stays finite
    };
    for (const auto& c : cases) {
        const clapfw::WindowSize got = window::handle_request_points(c.pointer, c.origin, 16.0f, minimum);
        EXPECT_EQ(got.width, c.expected.width) << c.pointer.x;
        EXPECT_EQ(got.height, c.expected.height) << c.pointer.y;
    }
}

} // namespace
