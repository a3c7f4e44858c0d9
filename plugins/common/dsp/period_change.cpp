/*
 * Turns the sums `add` gathers sample by sample into one ratio per frame, as `end_frame` stores
 * them in per-frame history, clears them and totals the last period.
 */
#include "period_change.h"

#include <algorithm>

namespace dsp {

// `add` writes each sample twice, `size_` apart, so looking back never has to wrap.
PeriodChange::PeriodChange(uint32_t longest_period, uint32_t decimation, uint32_t frame_samples, uint64_t history)
    : size_(longest_period + 4), decimation_(decimation), frame_samples_(frame_samples), ring_(2 * size_ + 2, 0.0f) {
    change_.size_for(history, 0.0f);
    energy_.size_for(history, 0.0f);
    // -1 can't be mistaken for a ratio, which is squares over squares.
    ratio_.size_for(history, -1.0f);
    period_track_.size_for(history, 0);
}

void PeriodChange::reset() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    pos_ = period_ = 0;
    change_sum_[0] = change_sum_[1] = change_sum_[2] = energy_sum_ = 0.0f;
    change_.fill(0.0f);
    energy_.fill(0.0f);
    ratio_.fill(-1.0f);
    period_track_.fill(0);
}

void PeriodChange::end_frame(int64_t k) {
    change_[k] = std::min({change_sum_[0], change_sum_[1], change_sum_[2]});
    energy_[k] = energy_sum_;
    period_track_[k] = uint16_t(period_);
    change_sum_[0] = change_sum_[1] = change_sum_[2] = energy_sum_ = 0.0f;
    ratio_[k] = -1.0f;
    if (period_ == 0) return;
    // Rounds up: period 100, decimation 4 and 48-sample frames give 447 / 48 = 9, so ten frames
    // are summed, k included.
    const auto period_frames = int64_t((period_ * decimation_ + frame_samples_ - 1) / frame_samples_);
    double change = 0.0, energy = 0.0;
    for (int64_t j = k - period_frames; j <= k; ++j) {
        change += double(change_[j]);
        energy += double(energy_[j]);
    }
    if (energy > 0.0) ratio_[k] = float(change / energy);
}

} // namespace dsp
