#pragma once
// How far the signal departs from itself one period earlier: a ringing note repeats itself period
// after period, a new pluck starts the vibration afresh. Per 1 ms frame, the energy of the
// decimated signal minus itself one period back (the period of the latest pitch estimate, at its
// nearest whole lag or either neighbour, the least of the three), relative to the energy of both,
// over the last period. No allocation after construction.

#include <cstdint>
#include <vector>

#include "frame_ring.h"

namespace dsp {

class PeriodChange {
public:
    // `longest_period`: decimated samples; `history`: frames kept.
    PeriodChange(uint32_t longest_period, uint32_t decimation, uint32_t frame_samples, uint64_t history);
    void reset();

    // One decimated sample, compared with the signal `period` samples back (0: no pitch, nothing).
    void add(float x, uint32_t period) {
        ring_[pos_] = ring_[pos_ + size_] = x;
        if (period != 0 && period + 2 < size_) {
            const float* back = &ring_[pos_ + size_ - (period - 1)]; // three lags: period - 1 .. period + 1
            for (int j = 0; j < 3; ++j) change_sum_[j] += (x - back[-j]) * (x - back[-j]);
            energy_sum_ += x * x + back[-1] * back[-1];
        }
        pos_ = pos_ + 1 == size_ ? 0 : pos_ + 1;
        period_ = period;
    }
    // Closes frame k.
    void end_frame(int64_t k);

    // Per frame: the change over the last period relative to the energy (-1: no pitch), and the
    // period it was measured at (decimated samples).
    const FrameRing<float>& change() const { return ratio_; }
    const FrameRing<uint16_t>& period() const { return period_track_; }

private:
    uint32_t size_, decimation_, frame_samples_;
    std::vector<float> ring_;
    uint32_t pos_ = 0, period_ = 0;
    float change_sum_[3] = {0.0f, 0.0f, 0.0f}, energy_sum_ = 0.0f;
    FrameRing<float> change_, energy_, ratio_;
    FrameRing<uint16_t> period_track_;
};

} // namespace dsp
