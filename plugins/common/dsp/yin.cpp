#include "dsp/yin.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/saturate.h"

#if defined(__SSE2__) || defined(_M_X64)
#define DSP_YIN_SSE2 1
#include <emmintrin.h>
#else
#define DSP_YIN_SSE2 0
#endif

// GCC and Clang on x86 build an AVX2 kernel beside the portable one and pick it at run time.
#if DSP_YIN_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define DSP_YIN_AVX2 1
#include <immintrin.h>
#else
#define DSP_YIN_AVX2 0
#endif

namespace dsp {

namespace {

#if DSP_YIN_AVX2
// Decided when the library loads, so no call on the audio thread meets a first-time guard.
const bool cpu_has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The passes of yin_difference with eight lags to a register: 32 lags per pass with four
// accumulators, then 16. Per lag the sum runs over k in order, with no fused multiply-add, so
// each lag gets the same float as the portable kernel. Returns the lags done.
__attribute__((target("avx2"))) std::size_t difference_avx2(const float* x, std::size_t integration,
                                                            std::size_t first_lag, std::size_t lag_count, float* out) {
    std::size_t i = 0;
    for (; i + 32 <= lag_count; i += 32) {
        const float* lagged = x + first_lag + i;
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
        for (std::size_t k = 0; k < integration; ++k) {
            const __m256 xk = _mm256_broadcast_ss(x + k);
            const __m256 d0 = _mm256_sub_ps(_mm256_loadu_ps(lagged + k), xk);
            const __m256 d1 = _mm256_sub_ps(_mm256_loadu_ps(lagged + k + 8), xk);
            const __m256 d2 = _mm256_sub_ps(_mm256_loadu_ps(lagged + k + 16), xk);
            const __m256 d3 = _mm256_sub_ps(_mm256_loadu_ps(lagged + k + 24), xk);
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(d0, d0));
            s1 = _mm256_add_ps(s1, _mm256_mul_ps(d1, d1));
            s2 = _mm256_add_ps(s2, _mm256_mul_ps(d2, d2));
            s3 = _mm256_add_ps(s3, _mm256_mul_ps(d3, d3));
        }
        _mm256_storeu_ps(out + i, s0);
        _mm256_storeu_ps(out + i + 8, s1);
        _mm256_storeu_ps(out + i + 16, s2);
        _mm256_storeu_ps(out + i + 24, s3);
    }
    for (; i + 16 <= lag_count; i += 16) {
        const float* lagged = x + first_lag + i;
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
        for (std::size_t k = 0; k < integration; ++k) {
            const __m256 xk = _mm256_broadcast_ss(x + k);
            const __m256 d0 = _mm256_sub_ps(_mm256_loadu_ps(lagged + k), xk);
            const __m256 d1 = _mm256_sub_ps(_mm256_loadu_ps(lagged + k + 8), xk);
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(d0, d0));
            s1 = _mm256_add_ps(s1, _mm256_mul_ps(d1, d1));
        }
        _mm256_storeu_ps(out + i, s0);
        _mm256_storeu_ps(out + i + 8, s1);
    }
    _mm256_zeroupper();
    return i;
}
#endif

} // namespace

bool has_avx2() {
#if DSP_YIN_AVX2
    return cpu_has_avx2;
#else
    return false;
#endif
}

void yin_difference(const float* x, std::size_t integration, std::size_t first_lag, std::size_t lag_count, float* out) {
#if DSP_YIN_AVX2
    if (cpu_has_avx2) {
        const std::size_t done = difference_avx2(x, integration, first_lag, lag_count, out);
        if (done < lag_count) yin_difference_portable(x, integration, first_lag + done, lag_count - done, out + done);
        return;
    }
#endif
    yin_difference_portable(x, integration, first_lag, lag_count, out);
}

void yin_difference_portable(const float* x, std::size_t integration, std::size_t first_lag, std::size_t lag_count,
                             float* out) {
    std::size_t i = 0;
#if DSP_YIN_SSE2
    // 16 lags per pass: x[k] is broadcast once and compared with 16 lagged samples, four
    // independent accumulators keep the adders busy. Per lag the sum still runs over k in order.
    for (; i + 16 <= lag_count; i += 16) {
        const float* lagged = x + first_lag + i;
        __m128 s0 = _mm_setzero_ps();
        __m128 s1 = _mm_setzero_ps();
        __m128 s2 = _mm_setzero_ps();
        __m128 s3 = _mm_setzero_ps();
        for (std::size_t k = 0; k < integration; ++k) {
            const __m128 xk = _mm_set1_ps(x[k]);
            const __m128 d0 = _mm_sub_ps(_mm_loadu_ps(lagged + k), xk);
            const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(lagged + k + 4), xk);
            const __m128 d2 = _mm_sub_ps(_mm_loadu_ps(lagged + k + 8), xk);
            const __m128 d3 = _mm_sub_ps(_mm_loadu_ps(lagged + k + 12), xk);
            s0 = _mm_add_ps(s0, _mm_mul_ps(d0, d0));
            s1 = _mm_add_ps(s1, _mm_mul_ps(d1, d1));
            s2 = _mm_add_ps(s2, _mm_mul_ps(d2, d2));
            s3 = _mm_add_ps(s3, _mm_mul_ps(d3, d3));
        }
        _mm_storeu_ps(out + i, s0);
        _mm_storeu_ps(out + i + 4, s1);
        _mm_storeu_ps(out + i + 8, s2);
        _mm_storeu_ps(out + i + 12, s3);
    }
    for (; i + 4 <= lag_count; i += 4) {
        const float* lagged = x + first_lag + i;
        __m128 s = _mm_setzero_ps();
        for (std::size_t k = 0; k < integration; ++k) {
            const __m128 d = _mm_sub_ps(_mm_loadu_ps(lagged + k), _mm_set1_ps(x[k]));
            s = _mm_add_ps(s, _mm_mul_ps(d, d));
        }
        _mm_storeu_ps(out + i, s);
    }
#endif
    for (; i < lag_count; ++i) {
        const float* lagged = x + first_lag + i;
        float s = 0.0f;
        for (std::size_t k = 0; k < integration; ++k) {
            const float d = lagged[k] - x[k];
            s += d * d;
        }
        out[i] = s;
    }
}

float sum_of_squares(const float* x, std::size_t n) {
    std::size_t k = 0;
    float sum = 0.0f;
#if DSP_YIN_SSE2
    // Four running sums, so the adds do not wait on each other.
    __m128 s = _mm_setzero_ps();
    for (; k + 4 <= n; k += 4) {
        const __m128 v = _mm_loadu_ps(x + k);
        s = _mm_add_ps(s, _mm_mul_ps(v, v));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, s);
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
    for (; k < n; ++k) sum += x[k] * x[k];
    return sum;
}

float note_from_hz(float hz) { return 12.0f * std::log2(std::max(hz, 0.001f) / 440.0f) + 69.0f; }

namespace {

// Cumulative-mean-normalised difference d'(tau), filled in blocks of lags on demand: the search
// usually stops at the first period, well before the longest lag, and d'(tau) depends only on the
// lags up to tau.
class NormalisedDifference {
public:
    NormalisedDifference(DifferenceSource& source, std::size_t last_lag, float* table)
        : source_(source), last_lag_(last_lag), table_(table) {
        table_[0] = 1.0f;
    }

    float at(std::size_t tau) {
        while (filled_ < tau) fill_block();
        return table_[tau];
    }

    // The first lag from `from` up to `to` - 1 whose value is below `threshold` (NaN is not), or
    // `to`: the lags tested one by one with at(), four at a time, filling the same blocks.
    std::size_t first_below(std::size_t from, std::size_t to, float threshold) {
        std::size_t t = from;
        while (t < to) {
            while (filled_ < t) fill_block();
            const std::size_t end = std::min(to, filled_ + 1); // table_[t .. end) is valid
#if DSP_YIN_SSE2
            const __m128 limit = _mm_set1_ps(threshold);
            for (; t + 4 <= end; t += 4) {
                const int below = _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(table_ + t), limit));
                if (below != 0) return t + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(below)));
            }
#endif
            for (; t < end; ++t)
                if (table_[t] < threshold) return t;
        }
        return to;
    }

private:
    // A pass of the AVX2 difference kernel.
    static constexpr std::size_t block = 32;

    void fill_block() {
        const std::size_t first = filled_ + 1;
        const std::size_t count = std::min(block, last_lag_ + 1 - first);
        float d[block];
        source_.fill(first, count, d);
        // The running sums in order, then d(tau) x tau / sum four lags at a time: the same
        // roundings, with the divisions overlapping.
        float sums[block];
        for (std::size_t i = 0; i < count; ++i) {
            running_sum_ += d[i];
            sums[i] = running_sum_;
        }
        std::size_t i = 0;
#if DSP_YIN_SSE2
        const __m128 step = _mm_set1_ps(4.0f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
        __m128 tau = _mm_setr_ps(static_cast<float>(first), static_cast<float>(first + 1),
                                 static_cast<float>(first + 2), static_cast<float>(first + 3));
        for (; i + 4 <= count; i += 4) {
            const __m128 sum = _mm_loadu_ps(sums + i);
            const __m128 q = _mm_div_ps(_mm_mul_ps(_mm_loadu_ps(d + i), tau), sum);
            const __m128 positive = _mm_cmpgt_ps(sum, zero); // false for NaN, as the scalar test
            _mm_storeu_ps(table_ + first + i, _mm_or_ps(_mm_and_ps(positive, q), _mm_andnot_ps(positive, one)));
            tau = _mm_add_ps(tau, step);
        }
#endif
        for (; i < count; ++i) {
            const std::size_t t = first + i;
            table_[t] = sums[i] > 0.0f ? d[i] * static_cast<float>(t) / sums[i] : 1.0f;
        }
        filled_ += count;
    }

    DifferenceSource& source_;
    std::size_t last_lag_; // highest lag that may be filled
    float* table_;
    std::size_t filled_ = 0; // table_[0..filled_] are valid
    float running_sum_ = 0.0f;
};

// The direct sums over the window.
class WindowDifference final : public DifferenceSource {
public:
    WindowDifference(const float* x, std::size_t integration) : x_(x), integration_(integration) {}
    void fill(std::size_t first_lag, std::size_t count, float* out) override {
        yin_difference(x_, integration_, first_lag, count, out);
    }

private:
    const float* x_;
    std::size_t integration_;
};

// `differences` null: the direct sums over the window.
std::optional<PitchEstimate> estimate(std::span<const float> window, DifferenceSource* differences,
                                      std::span<float> lag_table, float analysis_rate_hz, float min_hz, float max_hz) {
    if (lag_table.size() < 3) return std::nullopt;
    const std::size_t tau_max =
        std::min<std::size_t>(saturate_u32(std::ceil(analysis_rate_hz / min_hz)), lag_table.size() - 2);
    const std::size_t tau_min = std::max<std::size_t>(saturate_u32(std::floor(analysis_rate_hz / max_hz)), 2);
    if (tau_max <= tau_min + 2 || window.size() < tau_max + 2) return std::nullopt;

    // The window holds the integration span plus the longest lag + 1.
    const std::size_t integration = window.size() - tau_max - 1;
    if (integration < tau_max) return std::nullopt;

    const float* x = window.data();
    const float energy = sum_of_squares(x, integration);
    if (energy < static_cast<float>(integration) * 1e-9f) return std::nullopt;

    WindowDifference direct(x, integration);
    NormalisedDifference dn(differences ? *differences : direct, tau_max + 1, lag_table.data());

    // First dip under the threshold, then down to the bottom of that dip.
    std::size_t tau = dn.first_below(tau_min, tau_max, yin_dip_threshold);
    if (tau < tau_max) {
        while (tau + 1 < tau_max && dn.at(tau + 1) < dn.at(tau)) ++tau;
    } else {
        // No dip under the threshold: the deepest one (earliest on ties), if deep enough.
        std::size_t best = tau_min;
        for (std::size_t t = tau_min + 1; t < tau_max; ++t) {
            if (dn.at(t) < dn.at(best) || std::isnan(dn.at(best))) best = t;
        }
        // Written so that a NaN difference (non-finite input) gives no pitch.
        if (!(dn.at(best) <= yin_fallback_limit)) return std::nullopt;
        tau = best;
    }

    // Parabola through the three normalised differences around the chosen lag.
    const float a = dn.at(tau - 1);
    const float b = dn.at(tau);
    const float c = dn.at(tau + 1);
    const float den = a - 2.0f * b + c;
    float shift = 0.0f;
    if (std::fabs(den) > 1e-12f) shift = std::clamp((a - c) * 0.5f / den, -1.0f, 1.0f);

    PitchEstimate est;
    est.frequency_hz = analysis_rate_hz / (static_cast<float>(tau) + shift);
    est.confidence = std::clamp(1.0f - b, 0.0f, 1.0f);
    return est;
}

} // namespace

std::optional<PitchEstimate> estimate_pitch(std::span<const float> window, std::span<float> lag_table,
                                            float analysis_rate_hz, float min_hz, float max_hz) {
    return estimate(window, nullptr, lag_table, analysis_rate_hz, min_hz, max_hz);
}

std::optional<PitchEstimate> estimate_pitch(std::span<const float> window, DifferenceSource& differences,
                                            std::span<float> lag_table, float analysis_rate_hz, float min_hz,
                                            float max_hz) {
    return estimate(window, &differences, lag_table, analysis_rate_hz, min_hz, max_hz);
}

} // namespace dsp
