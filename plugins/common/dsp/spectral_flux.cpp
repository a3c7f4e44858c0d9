/*
 * Measures how much a spectrum has risen, in dB per bin, over the loudest of several earlier hops.
 * Each analysis windows the ring, transforms it, limits the levels from below, compares them with
 * the history and only then stores them there, so a hop never serves as its own reference.
 */
#include "spectral_flux.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "level_db.h"

namespace dsp {

namespace {

constexpr float spectrum_range = 1e-6f;      // 60 dB under the peak follower
constexpr float peak_follower_fall = 0.999f; // power, per hop: about 0.8 dB a second
constexpr float never_db = -200.0f;

} // namespace

SpectralFlux::SpectralFlux()
    : hann_(window), ring_(2 * window), frame_(window), current_(bins), reference_(bins),
      history_(std::size_t(lag_last) * bins) {
    for (uint32_t i = 0; i < window; ++i)
        hann_[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / window));
    reset();
}

void SpectralFlux::reset() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    std::fill(history_.begin(), history_.end(), never_db);
    ring_pos_ = filled_ = newest_ = 0;
    loud_ = flux_ = 0.0f;
}

void SpectralFlux::analyse() {
    const float* oldest = &ring_[ring_pos_]; // the mirrored ring: the window in time order
    for (uint32_t i = 0; i < window; ++i) frame_[i] = oldest[i] * hann_[i];
    fft_.power_spectrum(frame_.data(), current_.data());
    float peak = 0.0f;
    for (float p : current_) peak = std::max(peak, p);
    loud_ = std::max(peak, loud_ * peak_follower_fall);
    // With the follower at 1, a bin going from 1e-9 to 1e-7 stays at the floor of 1e-6 and adds no
    // flux.
    const float floor_power = std::max(loud_ * spectrum_range, tiny_power);
    for (float& p : current_) p = fast_db(std::max(p, floor_power));

    std::fill(reference_.begin(), reference_.end(), never_db);
    for (uint32_t back = lag_first; back <= lag_last; ++back) {
        // One hop back is slot newest_; lag_last hops back is the slot after it, the oldest,
        // overwritten below.
        const float* before = &history_[((newest_ + lag_last + 1 - back) % lag_last) * bins];
        for (uint32_t b = 0; b < bins; ++b) reference_[b] = std::max(reference_[b], before[b]);
    }
    float sum = 0.0f;
    // Taking the neighbours' maximum keeps a partial that drifts by one bin from counting as a
    // rise.
    for (uint32_t b = 1; b + 1 < bins; ++b)
        sum += std::max(0.0f, current_[b] - std::max(std::max(reference_[b - 1], reference_[b]), reference_[b + 1]));
    newest_ = (newest_ + 1) % lag_last;
    std::copy(current_.begin(), current_.end(), history_.begin() + std::ptrdiff_t(newest_ * bins));
    flux_ = sum / float(bins);
}

} // namespace dsp
