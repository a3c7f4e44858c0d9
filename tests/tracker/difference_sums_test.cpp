// The difference function summed as the decimated samples arrive against the direct sums over
// the same windows: hop windows agree within float rounding (their terms are added in another
// order), onset windows exactly; zeros stand before the first sample after a reset.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "dsp/difference_sums.h"
#include "yin_reference.h"

namespace dsp::test {
namespace {

struct Shape {
    const char* name;
    uint32_t window, lags, hop;
};

// 48, 44.1 and 8 kHz, and a window whose integration length is a whole number of hops.
const Shape shapes[] = {
    {"48 kHz", 403, 201, 30}, {"44.1 kHz", 423, 211, 31}, {"8 kHz", 537, 268, 40}, {"whole hops", 403, 201, 17}};

TEST(DifferenceSums, HopWindowsWithinRoundingAndOnsetWindowsExactly) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        DifferenceSums sums(shape.window, shape.lags, shape.hop);
        const std::size_t integration = shape.window - shape.lags;
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        std::vector<float> d(shape.lags + 1);

        for (int pass = 0; pass < 2; ++pass) {          // the second pass after a reset
            std::deque<float> last(shape.window, 0.0f); // the last N samples, zeros before the first
            std::vector<uint64_t> onsets;               // watched windows still to come
            const uint64_t samples = 14 * shape.window;
            for (uint64_t n = 0; n < samples; ++n) {
                if (n % 97 == 5 && sums.watch_onset_window(n)) onsets.push_back(n);
                // A loud tone, then a quiet one: a sum that only ran on would lose the quiet one.
                const float level = n < samples / 2 ? 1.0f : 0.001f;
                const float x = level * (std::sin(0.07f * static_cast<float>(n)) + noise(rng));
                sums.push(x);
                last.pop_front();
                last.push_back(x);
                const std::vector<float> window(last.begin(), last.end());

                if (sums.count() % shape.hop == 0) {
                    sums.hop_window_difference(1, shape.lags, d.data() + 1);
                    for (uint32_t tau = 1; tau <= shape.lags; ++tau) {
                        const float direct = reference::difference(window.data(), integration, tau);
                        ASSERT_NEAR(d[tau], direct, 3e-5f * direct + 1e-30f) << "sample " << n << " lag " << tau;
                    }
                }
                if (!onsets.empty() && onsets.front() + shape.window == sums.count()) {
                    const float* exact = sums.take_onset_window();
                    ASSERT_NE(exact, nullptr) << "sample " << n;
                    for (uint32_t tau = 1; tau <= shape.lags; ++tau)
                        ASSERT_EQ(exact[tau], reference::difference(window.data(), integration, tau)) << tau;
                    onsets.erase(onsets.begin());
                }
            }
            sums.reset();
        }
    }
}

// A window read after a reset at the same count as the last one before it is summed afresh.
TEST(DifferenceSums, AWindowAfterResetIsSummedAfresh) {
    const Shape& shape = shapes[0];
    DifferenceSums sums(shape.window, shape.lags, shape.hop);
    const std::size_t integration = shape.window - shape.lags;
    std::vector<float> d(shape.lags + 1);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> x(2 * shape.window, 0.0f);
        const std::size_t samples = x.size() / shape.hop * shape.hop; // ends on a hop
        for (std::size_t n = 0; n < samples; ++n) {
            x[n] =
                (pass == 0 ? 1.0f : 0.3f) * std::sin(0.05f * static_cast<float>(n) + 2.0f * static_cast<float>(pass));
            sums.push(x[n]);
        }
        sums.hop_window_difference(1, shape.lags, d.data() + 1);
        const float* window = x.data() + samples - shape.window;
        for (uint32_t tau = 1; tau <= shape.lags; ++tau) {
            const float direct = reference::difference(window, integration, tau);
            ASSERT_NEAR(d[tau], direct, 3e-5f * direct + 1e-30f) << "pass " << pass << " lag " << tau;
        }
        sums.reset();
    }
}

// Sums left waiting while nothing reads them (off for stretches of random length, on and off at
// any sample) give the same sums as sums taken all along, when a window reads them.
TEST(DifferenceSums, SumsLeftWaitingGiveTheSameWindows) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        DifferenceSums all_along(shape.window, shape.lags, shape.hop);
        DifferenceSums waiting(shape.window, shape.lags, shape.hop);
        std::mt19937 rng(7);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        std::uniform_int_distribution<uint32_t> stretch(1, 3 * shape.window);
        std::vector<float> expected(shape.lags + 1), got(shape.lags + 1);
        bool summing = true;
        uint64_t switch_at = stretch(rng);
        for (uint64_t n = 0; n < 30 * shape.window; ++n) {
            if (n == switch_at) {
                summing = !summing;
                switch_at = n + stretch(rng);
            }
            waiting.set_summing(summing);
            const float x = std::sin(0.05f * static_cast<float>(n)) + noise(rng);
            all_along.push(x);
            waiting.push(x);
            // Every hop while summing; now and then while not, which sums what it needs there.
            if (all_along.count() % shape.hop == 0 && (summing || n % 7 == 0)) {
                all_along.hop_window_difference(1, shape.lags, expected.data() + 1);
                waiting.hop_window_difference(1, shape.lags, got.data() + 1);
                for (uint32_t tau = 1; tau <= shape.lags; ++tau)
                    ASSERT_EQ(got[tau], expected[tau]) << "sample " << n << " lag " << tau;
            }
        }
    }
}

} // namespace
} // namespace dsp::test
