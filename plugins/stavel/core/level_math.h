#pragma once
// Level and duration conversions shared by the engine's stages. Pure functions, no state.

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace stavel {

inline float db_to_linear(float db) { return std::pow(10.0f, db / 20.0f); }

inline float linear_to_db(float linear) { return 20.0f * std::log10(std::fmax(std::fabs(linear), 1e-9f)); }

// Mean power to LUFS with the BS.1770 offset; the power floor keeps silence at -200.691.
inline double power_to_lufs(double mean_power) {
    const double p = mean_power > 1e-20 ? mean_power : 1e-20; // NaN falls to the floor too
    return 10.0 * std::log10(p) - 0.691;
}

// Duration to samples: (ms x rate) x 0.001 in single precision, nearest with halves away from
// zero, at least 1. The single-precision product is deliberate: 5 ms at 44.1 kHz gives 221.
inline uint64_t samples_for_ms(float ms, float sample_rate_hz) {
    const float product = ms * sample_rate_hz * 0.001f;
    const long long n = std::llround(product);
    return n < 1 ? 1u : static_cast<uint64_t>(n);
}

// Any sample that is NaN, infinite or subnormal becomes 0. Applied to the input, so a bad sample
// cannot poison filter or tracker states, and to the output, so the host never sees subnormals.
inline float clean_sample(float x) {
    const float a = std::fabs(x);
    return (a >= FLT_MIN && a <= FLT_MAX) ? x : 0.0f; // NaN fails both tests
}

// Input samples: cleaned as above, and limited to +-1e6 (+120 dBFS), far beyond any real signal,
// so that squared levels and filter states stay finite in 32-bit floats whatever a host sends.
inline constexpr float max_input_magnitude = 1.0e6f;
inline float clean_input_sample(float x) {
    const float clean = clean_sample(x);
    return clean > max_input_magnitude    ? max_input_magnitude
           : clean < -max_input_magnitude ? -max_input_magnitude
                                          : clean;
}

} // namespace stavel
