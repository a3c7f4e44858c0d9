#include "core/measure_filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stavel {

void MeasureHighpass::design(float cutoff_hz, float sample_rate_hz) {
    pass_through_ = !(cutoff_hz > 20.0f);
    if (pass_through_) {
        a1_ = 1.0f;
        a2_ = 0.0f;
        a3_ = 0.0f;
        m0_ = 1.0f;
        m1_ = 0.0f;
        m2_ = 0.0f;
    } else {
        constexpr float q = 0.70710677f;
        const float r = std::clamp(cutoff_hz / sample_rate_hz, 0.000001f, 0.49f);
        const float g = std::tan(std::numbers::pi_v<float> * r);
        const float k = 1.0f / std::max(q, 0.001f);
        a1_ = 1.0f / (1.0f + g * (g + k));
        a2_ = g * a1_;
        a3_ = g * a2_;
        m0_ = 1.0f;
        m1_ = -k;
        m2_ = -1.0f;
    }
#if STAVEL_MEASURE_SSE2
    wa1_ = _mm_set1_ps(a1_);
    wa2_ = _mm_set1_ps(a2_);
    wa3_ = _mm_set1_ps(a3_);
    wm0_ = _mm_set1_ps(m0_);
    wm1_ = _mm_set1_ps(m1_);
    wm2_ = _mm_set1_ps(m2_);
#endif
}

StereoFrame MeasureHighpass::settle(StereoFrame x) {
    // A constant input x holds each state-variable stage at band-pass 0 and low-pass x (ic1 = 0,
    // ic2 = x), whatever the coefficients; the first stage's high-pass output is then exactly 0,
    // so the second stage rests at zero.
#if STAVEL_MEASURE_SSE2
    ic1_[0] = _mm_setzero_ps();
    ic2_[0] = _mm_setr_ps(x[0], x[1], 0.0f, 0.0f);
    ic1_[1] = _mm_setzero_ps();
    ic2_[1] = _mm_setzero_ps();
#else
    for (int ch = 0; ch < 2; ++ch) {
        ic1_[0][ch] = 0.0f;
        ic2_[0][ch] = x[ch];
        ic1_[1][ch] = 0.0f;
        ic2_[1][ch] = 0.0f;
    }
#endif
    return pass_through_ ? x : StereoFrame{0.0f, 0.0f};
}

void KWeighting::settle(StereoFrame x) {
    // Transposed direct form II at rest under input u with output y: z2 = b2 u - a2 y and
    // z1 = b1 u - a1 y + z2. The high-pass stage has zero DC gain, so its output y is 0.
    double z1[2][2], z2[2][2]; // [biquad][channel]
    for (int ch = 0; ch < 2; ++ch) {
        const double u = static_cast<double>(x[ch]);
        const double y = shelf_dc_gain_ * u;
        z2[0][ch] = shelf_.b2 * u - shelf_.a2 * y;
        z1[0][ch] = shelf_.b1 * u - shelf_.a1 * y + z2[0][ch];
        z2[1][ch] = highpass_.b2 * y;
        z1[1][ch] = highpass_.b1 * y + z2[1][ch];
    }
#if STAVEL_MEASURE_SSE2
    for (int b = 0; b < 2; ++b) {
        z1_[b] = _mm_setr_pd(z1[b][0], z1[b][1]);
        z2_[b] = _mm_setr_pd(z2[b][0], z2[b][1]);
    }
#else
    for (int b = 0; b < 2; ++b) {
        for (int ch = 0; ch < 2; ++ch) {
            z1_[b][ch] = z1[b][ch];
            z2_[b][ch] = z2[b][ch];
        }
    }
#endif
}

KWeighting::KWeighting(float sample_rate_hz) {
    const double fs = static_cast<double>(sample_rate_hz);
    const double pi = std::numbers::pi;
    {
        // Stage 1: the high shelf that models the head.
        const double f0 = 1681.974450955533;
        const double q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / fs);
        const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf_ = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        // Stage 2: the RLB high-pass.
        const double f0 = 38.13547087602444;
        const double q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        highpass_ = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    shelf_dc_gain_ = (shelf_.b0 + shelf_.b1 + shelf_.b2) / (1.0 + shelf_.a1 + shelf_.a2);
#if STAVEL_MEASURE_SSE2
    const Coefficients* stages[2] = {&shelf_, &highpass_};
    for (int b = 0; b < 2; ++b) {
        const Coefficients& c = *stages[b];
        wide_[b] = {_mm_set1_pd(c.b0), _mm_set1_pd(c.b1), _mm_set1_pd(c.b2), _mm_set1_pd(c.a1), _mm_set1_pd(c.a2)};
    }
#endif
}

} // namespace stavel
