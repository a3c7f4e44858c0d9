// The measurement filters run both channels side by side in one register; each lane must give
// what the plain per-channel formulas give, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/measure_filters.h"

namespace stavel::test {
namespace {

// The high-pass and the K-weighting for one channel, written out directly in scalar code.
struct ScalarMeasureChain {
    float a1, a2, a3, m0, m1, m2;
    float ic1[2] = {}, ic2[2] = {};
    double b[2][3], a[2][2];
    double z1[2] = {}, z2[2] = {};

    ScalarMeasureChain(float cutoff_hz, float rate_hz) {
        const float q = 0.70710677f;
        const float g = std::tan(std::numbers::pi_v<float> * (cutoff_hz / rate_hz));
        const float k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        m0 = 1.0f;
        m1 = -k;
        m2 = -1.0f;

        const double fs = rate_hz;
        double kk = std::tan(std::numbers::pi * 1681.974450955533 / fs);
        double qq = 0.7071752369554196;
        const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        double a0 = 1.0 + kk / qq + kk * kk;
        b[0][0] = (vh + vb * kk / qq + kk * kk) / a0;
        b[0][1] = 2.0 * (kk * kk - vh) / a0;
        b[0][2] = (vh - vb * kk / qq + kk * kk) / a0;
        a[0][0] = 2.0 * (kk * kk - 1.0) / a0;
        a[0][1] = (1.0 - kk / qq + kk * kk) / a0;
        kk = std::tan(std::numbers::pi * 38.13547087602444 / fs);
        qq = 0.5003270373238773;
        a0 = 1.0 + kk / qq + kk * kk;
        b[1][0] = 1.0;
        b[1][1] = -2.0;
        b[1][2] = 1.0;
        a[1][0] = 2.0 * (kk * kk - 1.0) / a0;
        a[1][1] = (1.0 - kk / qq + kk * kk) / a0;
    }

    float run(float x) {
        for (int s = 0; s < 2; ++s) {
            const float v3 = x - ic2[s];
            const float v1 = a1 * ic1[s] + a2 * v3;
            const float v2 = ic2[s] + a2 * ic1[s] + a3 * v3;
            ic1[s] = 2.0f * v1 - ic1[s];
            ic2[s] = 2.0f * v2 - ic2[s];
            x = m0 * x + m1 * v1 + m2 * v2;
        }
        double y = x;
        for (int s = 0; s < 2; ++s) {
            const double out = b[s][0] * y + z1[s];
            z1[s] = b[s][1] * y - a[s][0] * out + z2[s];
            z2[s] = b[s][2] * y - a[s][1] * out;
            y = out;
        }
        return static_cast<float>(y);
    }
};

TEST(MeasureFilters, BothLanesMatchThePlainFormulasBitForBit) {
    const float rate = 48000.0f;
    MeasureHighpass highpass;
    highpass.design(80.0f, rate);
    KWeighting k_weighting(rate);
    ScalarMeasureChain left(80.0f, rate), right(80.0f, rate);

    // Noise on the left, a low tone with an offset on the right: the lanes must not mix.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int n = 0; n < 20000; ++n) {
        const float l = noise(rng);
        const float r = 0.3f + 0.5f * static_cast<float>(std::sin(0.01 * n));
        const StereoFrame got = k_weighting.process(highpass.process({l, r}));
        ASSERT_EQ(got[0], left.run(l)) << n;
        ASSERT_EQ(got[1], right.run(r)) << n;
    }
}

} // namespace
} // namespace stavel::test
