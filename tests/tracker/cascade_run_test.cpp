// The pre-filter's two sections run side by side in one register, the second a sample behind
// the first; the output and the states must be those of the plain cascade, bit for bit, for runs
// of any length and with the states carried from one run into the next; so must the scalar
// form that runs them one after the other.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dsp/cascade_run.h"

namespace dsp::test {
namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class Run>
class CascadeRuns : public ::testing::Test {};
using RunKinds = ::testing::Types<CascadeRun, SerialCascadeRun>;
TYPED_TEST_SUITE(CascadeRuns, RunKinds);

TYPED_TEST(CascadeRuns, GiveWhatThePlainCascadeGivesBitForBit) {
    const BiquadCoefficients c = design_lowpass(1000.0f, 48000.0f);
    Biquad plain1{c}, plain2{c}, run1{c}, run2{c};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    // Runs of one sample (start and finish only), two (no step), and longer ones.
    for (const uint32_t n : {1u, 2u, 3u, 64u, 1u, 17u, 2u, 64u}) {
        SCOPED_TRACE(n);
        std::vector<float> x(n), expected(n), got(n);
        for (float& v : x) v = sample(rng);
        for (uint32_t i = 0; i < n; ++i) expected[i] = plain2.process(plain1.process(x[i]));
        {
            TypeParam run(run1, run2);
            run.start(x[0]);
            for (uint32_t i = 1; i < n; ++i) got[i - 1] = run.step(x[i]);
            got[n - 1] = run.finish();
        }
        for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(same_bits(got[i], expected[i])) << "sample " << i;
        for (const auto& [a, b] : {std::pair{run1, plain1}, std::pair{run2, plain2}}) {
            EXPECT_TRUE(same_bits(a.s1, b.s1));
            EXPECT_TRUE(same_bits(a.s2, b.s2));
        }
    }
}

} // namespace
} // namespace dsp::test
