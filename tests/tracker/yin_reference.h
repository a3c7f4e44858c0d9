/*
 * Estimates the pitch of one window and keeps no state between calls. The frequency limits become
 * a lag range, each lag gets a difference sum, and the chosen dip is refined to a fraction of a
 * lag and turned into hertz. An unusable range, a near-silent window or a lack of clear dips gives
 * no estimate.
 */
#pragma once
// Direct YIN, written for clarity rather than speed: every difference is a plain double loop over
// all lags, then the normalised differences, the dip search and the parabola, step by step.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace dsp::test::reference {

// Reads integration + tau samples from x.
inline float difference(const float* x, std::size_t integration, std::size_t tau) {
    float s = 0.0f;
    for (std::size_t k = 0; k < integration; ++k) {
        const float d = x[k] - x[k + tau];
        s += d * d;
    }
    return s;
}

struct Estimate {
    float frequency_hz;
    float confidence;
};

inline std::optional<Estimate> yin(const std::vector<float>& x, std::size_t lag_table_size, float rate, float min_hz,
                                   float max_hz) {
    // At 6000 Hz with limits 30 and 500 and a table of 204, the lags run from 12 to 200.
    const auto tau_max = std::min(static_cast<std::size_t>(std::ceil(rate / min_hz)), lag_table_size - 2);
    const auto tau_min = std::max(static_cast<std::size_t>(std::floor(rate / max_hz)), std::size_t{2});
    if (tau_max <= tau_min + 2 || x.size() < tau_max + 2) return std::nullopt;
    // With 403 samples w is 202, so the last read, 201 + 201, is the final sample.
    const std::size_t w = x.size() - tau_max - 1;
    if (w < tau_max) return std::nullopt;
    float energy = 0.0f;
    for (std::size_t k = 0; k < w; ++k) energy += x[k] * x[k];
    if (energy < static_cast<float>(w) * 1e-9f) return std::nullopt;

    std::vector<float> dn(tau_max + 2);
    dn[0] = 1.0f;
    float running = 0.0f;
    for (std::size_t tau = 1; tau <= tau_max + 1; ++tau) {
        const float d = difference(x.data(), w, tau);
        running += d;
        dn[tau] = running > 0.0f ? d * static_cast<float>(tau) / running : 1.0f;
    }

    std::size_t tau = 0;
    // Takes the first dip under 0.15, not the deepest, since multiples of the period dip as well
    // and would give a lower octave.
    for (std::size_t t = tau_min; t < tau_max; ++t) {
        if (dn[t] < 0.15f) {
            tau = t;
            break;
        }
    }
    if (tau != 0) {
        while (tau + 1 < tau_max && dn[tau + 1] < dn[tau]) ++tau;
    } else {
        tau = tau_min;
        for (std::size_t t = tau_min; t < tau_max; ++t)
            if (dn[t] < dn[tau]) tau = t;
        // Without a clear dip, the deepest one still counts up to 0.35.
        if (dn[tau] > 0.35f) return std::nullopt;
    }
    const float a = dn[tau - 1], b = dn[tau], c = dn[tau + 1];
    const float den = a - 2.0f * b + c;
    const float shift = std::fabs(den) > 1e-12f ? std::clamp((a - c) * 0.5f / den, -1.0f, 1.0f) : 0.0f;
    return Estimate{rate / (static_cast<float>(tau) + shift), std::clamp(1.0f - b, 0.0f, 1.0f)};
}

} // namespace dsp::test::reference
