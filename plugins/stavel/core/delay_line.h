#pragma once
// Lookahead delay line of stereo frames with two taps: the measurement tap (the frame written
// `measure_delay` frames ago) and the output tap (the oldest frame, length - 1 frames ago).
// Allocation: the constructor only; push/clear run on the audio thread without allocating.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stereo_frame.h"

namespace stavel {

struct DelayTaps {
    StereoFrame measure;
    StereoFrame output;
};

class StereoDelayLine {
public:
    StereoDelayLine(size_t length_frames, size_t measure_delay_frames)
        : frames_(length_frames, StereoFrame{0.0f, 0.0f}), measure_delay_(measure_delay_frames) {
        clear();
    }

    void clear() {
        for (auto& f : frames_) f = {0.0f, 0.0f};
        write_ = 0;
        measure_read_ = (frames_.size() - measure_delay_ % frames_.size()) % frames_.size();
    }

    // Writes one frame, then reads both taps; the write position advances past the new frame.
    DelayTaps push(float left, float right) {
        const size_t n = frames_.size();
        frames_[write_] = {left, right};
        DelayTaps taps;
        taps.measure = frames_[measure_read_];
        if (++measure_read_ == n) measure_read_ = 0;
        if (++write_ == n) write_ = 0;
        taps.output = frames_[write_]; // the oldest frame: written length - 1 frames ago
        return taps;
    }

    // `n` frames (a null `right` writes silence), taps as `n` push calls give them. The output
    // taps of a run are the frames just past the write position, which the run writes only after
    // reading them; the measurement taps lie a span behind, far from the frames written.
    void push_block(const float* left, const float* right, uint32_t n, StereoFrame* measure, StereoFrame* output) {
        const size_t size = frames_.size();
        const auto copy_out = [&](size_t from, StereoFrame* to) {
            const size_t first = std::min<size_t>(n, size - from);
            std::copy_n(frames_.begin() + static_cast<std::ptrdiff_t>(from), first, to);
            std::copy_n(frames_.begin(), n - first, to + first);
        };
        copy_out(write_ + 1 == size ? 0 : write_ + 1, output);
        copy_out(measure_read_, measure);
        // Written in at most two stretches, split where the ring wraps.
        const auto copy_in = [&](uint32_t from, uint32_t count, StereoFrame* to) {
            if (right) {
                for (uint32_t k = 0; k < count; ++k) to[k] = {left[from + k], right[from + k]};
            } else {
                for (uint32_t k = 0; k < count; ++k) to[k] = {left[from + k], 0.0f};
            }
        };
        const auto first = static_cast<uint32_t>(std::min<size_t>(n, size - write_));
        copy_in(0, first, frames_.data() + write_);
        copy_in(first, n - first, frames_.data());
        write_ = (write_ + n) % size;
        measure_read_ = (measure_read_ + n) % size;
    }

    size_t length() const { return frames_.size(); }

private:
    std::vector<StereoFrame> frames_;
    size_t measure_delay_;
    size_t write_ = 0;
    size_t measure_read_ = 0; // (write_ - measure_delay_) mod length
};

} // namespace stavel
