#pragma once
// Lookahead delay line of stereo frames with two taps: the measurement tap (the frame written
// `measure_delay` frames ago) and the output tap (the oldest frame, length - 1 frames ago).
// Allocation: the constructor only; push/clear run on the audio thread without allocating.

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

    // `n` frames (a null `right` writes silence), taps as `n` push calls give them.
    void push_block(const float* left, const float* right, uint32_t n, StereoFrame* measure, StereoFrame* output) {
        const size_t size = frames_.size();
        size_t write = write_, read = measure_read_;
        for (uint32_t i = 0; i < n; ++i) {
            frames_[write] = {left[i], right ? right[i] : 0.0f};
            measure[i] = frames_[read];
            if (++read == size) read = 0;
            if (++write == size) write = 0;
            output[i] = frames_[write];
        }
        write_ = write;
        measure_read_ = read;
    }

    size_t length() const { return frames_.size(); }

private:
    std::vector<StereoFrame> frames_;
    size_t measure_delay_;
    size_t write_ = 0;
    size_t measure_read_ = 0; // (write_ - measure_delay_) mod length
};

} // namespace stavel
