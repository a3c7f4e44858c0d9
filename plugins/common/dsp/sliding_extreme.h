#pragma once
// The highest (or lowest) of a level track over a window that slides one frame at a time: a
// monotonic queue of frames, so each frame enters and leaves it once. Fixed capacity, no
// allocation.

#include <array>
#include <cstdint>

#include "frame_ring.h"

namespace dsp {

template <bool Highest, std::size_t Capacity = 256>
class SlidingExtreme {
public:
    void clear() { head_ = tail_ = 0; }

    // Frame `frame` (each one newer than the last) enters the window.
    void push(const FrameRing<float>& level, int64_t frame) {
        const float v = level[frame];
        while (tail_ != head_ && !better(level[frames_[(tail_ - 1) % Capacity]], v)) --tail_;
        frames_[tail_ % Capacity] = frame;
        ++tail_;
    }
    // Frames before `first` leave it.
    void drop_before(int64_t first) {
        while (head_ != tail_ && frames_[head_ % Capacity] < first) ++head_;
    }
    bool empty() const { return head_ == tail_; }
    // The extreme of the frames in the window (not empty).
    float value(const FrameRing<float>& level) const { return level[frames_[head_ % Capacity]]; }

private:
    static bool better(float kept, float entering) { return Highest ? kept > entering : kept < entering; }
    std::array<int64_t, Capacity> frames_{};
    std::size_t head_ = 0, tail_ = 0;
};

} // namespace dsp
