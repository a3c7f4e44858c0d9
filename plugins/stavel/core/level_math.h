#pragma once
// Level and duration conversions shared by the engine's stages. Pure functions, no state.

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/stereo_frame.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define STAVEL_LEVEL_SSE2 1
#else
#define STAVEL_LEVEL_SSE2 0
#endif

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

#if STAVEL_LEVEL_SSE2
// Four samples of clean_sample, and of its limit to +-max_input_magnitude: the same results.
inline __m128 clean_samples(__m128 x) {
    const __m128 magnitude = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const __m128 kept =
        _mm_and_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(FLT_MIN)), _mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX)));
    return _mm_and_ps(kept, x); // NaN fails both tests
}
inline __m128 clean_input_samples(__m128 x) {
    return _mm_min_ps(_mm_max_ps(clean_samples(x), _mm_set1_ps(-max_input_magnitude)),
                      _mm_set1_ps(max_input_magnitude));
}
#endif

// clean_input_sample over `n` samples.
inline void clean_input_block(const float* in, float* out, uint32_t n) {
    uint32_t i = 0;
#if STAVEL_LEVEL_SSE2
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, clean_input_samples(_mm_loadu_ps(in + i)));
#endif
    for (; i < n; ++i) out[i] = clean_input_sample(in[i]);
}

// clean_sample over `n` frames, split into left and right (`right` may be null).
inline void clean_output_block(const StereoFrame* frames, float* left, float* right, uint32_t n) {
    uint32_t i = 0;
#if STAVEL_LEVEL_SSE2
    if (right) {
        for (; i + 4 <= n; i += 4) {
            const __m128 a = clean_samples(_mm_loadu_ps(frames[i].data()));     // l0 r0 l1 r1
            const __m128 b = clean_samples(_mm_loadu_ps(frames[i + 2].data())); // l2 r2 l3 r3
            _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    }
#endif
    for (; i < n; ++i) {
        left[i] = clean_sample(frames[i][0]);
        if (right) right[i] = clean_sample(frames[i][1]);
    }
}

} // namespace stavel
