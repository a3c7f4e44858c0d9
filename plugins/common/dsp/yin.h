#pragma once
// YIN fundamental-frequency estimate on one analysis window (decimated signal), and its difference
// function. No allocation: the caller provides the lag table.

#include <cstddef>
#include <optional>
#include <span>

namespace dsp {

struct PitchEstimate {
    float frequency_hz;
    float confidence; // 1 - normalised difference at the chosen lag, 0..1
};

// Threshold on the normalised difference for the first dip taken as the period, and the largest
// normalised difference still accepted when no dip gets below it.
inline constexpr float yin_dip_threshold = 0.15f;
inline constexpr float yin_fallback_limit = 0.35f;

// Searches lags from floor(rate / max_hz) (at least 2) up to ceil(rate / min_hz), capped at the lag
// table length - 2. The lag table receives the normalised differences d'(tau), computed lazily:
// entries past the last lag the search needed are left untouched. Empty when the window is too
// short, all but silent, or shows no periodicity.
std::optional<PitchEstimate> estimate_pitch(std::span<const float> window, std::span<float> lag_table,
                                            float analysis_rate_hz, float min_hz, float max_hz);

// The difference function d(tau) of a window, from wherever it was summed.
class DifferenceSource {
public:
    // out[i] = d(first_lag + i) for i < count.
    virtual void fill(std::size_t first_lag, std::size_t count, float* out) = 0;

protected:
    ~DifferenceSource() = default;
};

// The same estimate with the differences taken from `differences` instead of summed over the
// window here (the window still gives the energy test).
std::optional<PitchEstimate> estimate_pitch(std::span<const float> window, DifferenceSource& differences,
                                            std::span<float> lag_table, float analysis_rate_hz, float min_hz,
                                            float max_hz);

// out[i] = sum over k < integration of (x[k] - x[k + first_lag + i])^2, for i < lag_count.
// Reads x[0 .. integration + first_lag + lag_count - 2]. Each lag is summed in order of k, so the
// result is the same as the direct double loop; the speed comes from computing 16 lags at once
// (SSE2 where available), 32 on a processor with AVX2 (chosen at run time; the same results).
void yin_difference(const float* x, std::size_t integration, std::size_t first_lag, std::size_t lag_count, float* out);
// The same without AVX2, whatever the processor (for tests).
void yin_difference_portable(const float* x, std::size_t integration, std::size_t first_lag, std::size_t lag_count,
                             float* out);

// Whether the processor has AVX2 (decided once, when the library loads; false off x86).
bool has_avx2();

// Sum of x[k]^2 for k < n (in an order of its own choosing).
float sum_of_squares(const float* x, std::size_t n);

// MIDI note number (69 = A 440 Hz) with its fraction.
float note_from_hz(float hz);

} // namespace dsp
