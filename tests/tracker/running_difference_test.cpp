// The difference function summed as samples arrive, against the direct double loop over the
// window the tracker would copy out of its ring at the same moment.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "dsp/running_difference.h"
#include "yin_reference.h"

namespace dsp::test {
namespace {

struct Shape {
    const char* name;
    uint32_t window, longest_lag, hop;
};

// The tracker's shapes at 48 kHz and 8 kHz, and one whose integration span is a whole number of
// hops (no head pieces).
const Shape shapes[] = {{"48 kHz", 403, 200, 30}, {"8 kHz", 537, 267, 40}, {"whole hops", 23, 10, 6}};

// Pushes noise with a drifting offset, with a reset part-way; at every hop the summed differences
// agree with the direct sums within float rounding (a missing or doubled term is off by about
// 1/integration), and windows started at any phase (onsets) agree
// bit for bit, their per-lag sums running in the same order as the direct loop.
TEST(RunningDifference, HopsAndOnsetWindowsMatchTheDirectSums) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        RunningDifference running(shape.window, shape.longest_lag, shape.hop);
        const uint32_t lags = shape.longest_lag + 1;
        const std::size_t integration = shape.window - lags;
        std::deque<float> window(shape.window, 0.0f); // the last N samples, zeros before the start
        std::vector<float> got(lags + 1), flat;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        uint64_t since_reset = 0;
        int hops = 0, onsets = 0;
        for (int n = 0; n < 6000; ++n) {
            if (n == 2500) { // a reset at a phase that is not a hop boundary
                running.reset();
                std::fill(window.begin(), window.end(), 0.0f);
                since_reset = 0;
            }
            // Onsets at uneven spacing, sometimes several windows open at once.
            if (n % 97 == 0 || n % 131 == 0) running.start_window();
            const float x = noise(rng) * 0.5f + 0.3f * static_cast<float>(std::sin(n * 0.002));
            running.push(x);
            window.pop_front();
            window.push_back(x);
            ++since_reset;
            flat.assign(window.begin(), window.end());

            if (running.take_window(got.data())) {
                ++onsets;
                for (uint32_t tau = 1; tau <= lags; ++tau)
                    ASSERT_EQ(got[tau], reference::difference(flat.data(), integration, tau)) << n << " lag " << tau;
            }
            if (since_reset % shape.hop == 0) {
                ++hops;
                running.hop_differences(got.data());
                for (uint32_t tau = 1; tau <= lags; ++tau) {
                    const float direct = reference::difference(flat.data(), integration, tau);
                    ASSERT_NEAR(got[tau], direct, 1e-4f * direct) << n << " lag " << tau;
                }
            }
        }
        EXPECT_GT(onsets, 20);
        EXPECT_GT(hops, 100);
    }
}

} // namespace
} // namespace dsp::test
