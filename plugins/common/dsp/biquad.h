#pragma once
// One second-order filter section in transposed direct form II, 32-bit floats. Header-only so the
// per-sample call inlines into the caller's loop. No allocation.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {

struct BiquadCoefficients {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// Butterworth low-pass (Q = 1/sqrt 2, -3 dB at the cut-off per section). The cut-off is clamped to
// 0.00001..0.49 of the sample rate so that any rate gives a stable section.
inline BiquadCoefficients design_lowpass(float cutoff_hz, float sample_rate_hz) {
    const float w = 2.0f * std::numbers::pi_v<float> * std::clamp(cutoff_hz / sample_rate_hz, 0.00001f, 0.49f);
    const float cos_w = std::cos(w);
    const float alpha = std::sin(w) / 1.4142135f;
    const float a0 = 1.0f + alpha;
    BiquadCoefficients c;
    c.b0 = (1.0f - cos_w) / 2.0f / a0;
    c.b1 = (1.0f - cos_w) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0f * cos_w / a0;
    c.a2 = (1.0f - alpha) / a0;
    return c;
}

struct Biquad {
    BiquadCoefficients c;
    float s1 = 0.0f, s2 = 0.0f;

    // y = b0*x + s1; s1 = b1*x - a1*y + s2; s2 = b2*x - a2*y. The terms that do not depend on y
    // are added first, so the recursion from one output to the next is one multiply and two adds.
    float process(float x) {
        const float y = c.b0 * x + s1;
        s1 = (c.b1 * x + s2) - c.a1 * y;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
    void reset() { s1 = s2 = 0.0f; }
};

} // namespace dsp
