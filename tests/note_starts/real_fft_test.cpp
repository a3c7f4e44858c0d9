// The finder's FFT against the direct transform.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/real_fft.h"

namespace dsp::test {
namespace {

// Sums each bin's squared magnitude directly, in double and unscaled, as the reference for RealFft
// on random input; a second test uses a cosine whose spectrum is known in closed form. The upper
// half of a real signal's spectrum mirrors the lower, so n / 2 + 1 bins are enough.
std::vector<double> direct_power(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<double> out(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += double(x[i]) * std::polar(1.0, -2.0 * std::numbers::pi * double(k * i) / double(n));
        out[k] = std::norm(sum);
    }
    return out;
}

TEST(RealFft, MatchesTheDirectTransformAtEverySize) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (const uint32_t size : {4u, 8u, 64u, 256u}) {
        std::vector<float> x(size);
        for (float& v : x) v = uni(rng);
        RealFft fft(size);
        std::vector<float> power(fft.bins());
        fft.power_spectrum(x.data(), power.data());
        const std::vector<double> expected = direct_power(x);
        // The tolerance is absolute near zero and relative above it: 0.001 for an expected 0,
        // 0.101 for 100.
        for (uint32_t b = 0; b < fft.bins(); ++b)
            EXPECT_NEAR(power[b], expected[b], 1e-3 * (1.0 + expected[b])) << "size " << size << " bin " << b;
    }
}

TEST(RealFft, PutsASineInItsBin) {
    constexpr uint32_t size = 256, bin = 19;
    std::vector<float> x(size);
    for (uint32_t i = 0; i < size; ++i) x[i] = float(std::cos(2.0 * std::numbers::pi * bin * i / size));
    RealFft fft(size);
    std::vector<float> power(fft.bins());
    fft.power_spectrum(x.data(), power.data());
    // Exactly 19 cycles fit in 256 samples, so nothing leaks into other bins and bin 19 holds 128
    // squared, 16384. The formula would not suit bin 0 or 128, where a unit cosine gives 256
    // squared.
    for (uint32_t b = 0; b < fft.bins(); ++b)
        EXPECT_NEAR(power[b], b == bin ? (size / 2.0) * (size / 2.0) : 0.0, 0.5) << b;
}

} // namespace
} // namespace dsp::test
