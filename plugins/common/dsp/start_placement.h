#pragma once
// Places a start found on the 1 ms frame grid on the sample where the signal changes most: the
// frames fall where the stream happened to begin, the signal does not, so a start placed to the
// frame moves with the take only to within a frame. Within three frames either side, the sample at
// which the energy of the signal's first difference (its attack, over a low note's swell) over the
// next `window` samples stands highest over that of the `window` before. Keeps the last input
// samples; allocates only when sized.

#include <cstdint>

#include "frame_ring.h"

namespace dsp {

class StartPlacement {
public:
    static constexpr int search_frames = 3;
    static constexpr int passes = 2;
    // The farthest a start is moved from its frame.
    static constexpr int reach_frames = search_frames * passes;

    // `history`: samples kept (the oldest start placed, plus the search around it); `window`:
    // samples (about 1 ms).
    void size_for(uint64_t history, uint32_t window);
    void reset();

    // `n`: fewer than the samples kept.
    void add(const float* x, uint32_t n);
    uint64_t added() const { return added_; }

    // The sample near `sample` (counted as `add` counts) where the signal changes most; `sample`
    // itself where too little of the signal around it is kept.
    uint64_t place(uint64_t sample, uint32_t frame_samples) const;

private:
    uint64_t most_change_near(uint64_t sample, uint32_t frame_samples) const;
    float difference(int64_t n) const { return samples_[n] - samples_[n - 1]; }
    FrameRing<float> samples_;
    uint32_t window_ = 48;
    uint64_t added_ = 0;
};

} // namespace dsp
