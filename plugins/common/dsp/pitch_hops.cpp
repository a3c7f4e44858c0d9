/*
 * Keeps the newest decimated samples in a ring and, on request, runs YIN over them to get a
 * fractional key and a period. The window, lag count and label lag all follow from the lowest
 * pitch.
 */
#include "pitch_hops.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "yin.h"

namespace dsp {

namespace {

constexpr float pitch_min_hz = 35.0f, pitch_max_hz = 420.0f;

} // namespace

PitchHops::PitchHops(float analysis_rate_hz, uint32_t decimation, uint32_t frame_samples) : rate_(analysis_rate_hz) {
    const auto tau_max = uint32_t(std::ceil(analysis_rate_hz / pitch_min_hz));
    window_ = 2 * tau_max + 2;
    lag_count_ = tau_max + 3;
    const uint32_t integration = window_ - lag_count_ + 2;
    // At 3500 Hz the longest period is 100, the window 202 and the integration 101, so the label
    // lies 152 decimated samples back.
    const double back_samples = double(window_ - integration / 2) * decimation;
    label_lag_frames_ = int(std::lround(back_samples / frame_samples));
    ring_.assign(2 * std::size_t(window_), 0.0f);
    lags_.assign(lag_count_, 0.0f);
}

void PitchHops::reset() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    ring_pos_ = period_ = 0;
    count_ = 0;
}

float PitchHops::estimate() {
    period_ = 0;
    // Until a whole window has arrived, the ring still holds zeros from the reset.
    if (count_ < window_) return no_pitch;
    const std::span<const float> window(&ring_[ring_pos_], window_);
    const auto est = estimate_pitch(window, lags_, rate_, pitch_min_hz, pitch_max_hz);
    if (!est) return no_pitch;
    period_ = std::clamp<uint32_t>(uint32_t(std::lround(rate_ / est->frequency_hz)), 2, window_ - 2);
    return note_from_hz(est->frequency_hz);
}

} // namespace dsp
