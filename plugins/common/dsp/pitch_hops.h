#pragma once
// The pitch track of the note-start finder: every 5 ms a YIN estimate (35..420 Hz) on the decimated
// signal, over a window two longest periods long. A hop is labelled at the middle of the stretch
// YIN integrates over. Allocates only in the constructor.

#include <cstdint>
#include <vector>

namespace dsp {

inline constexpr int pitch_hop_frames = 5;
inline constexpr float no_pitch = -1.0f;

class PitchHops {
public:
    PitchHops(float analysis_rate_hz, uint32_t decimation, uint32_t frame_samples);
    void reset();

    void add(float x) {
        ring_[ring_pos_] = ring_[ring_pos_ + window_] = x;
        ring_pos_ = ring_pos_ + 1 == window_ ? 0 : ring_pos_ + 1;
        ++count_;
    }

    // The pitch of the window ending on the newest sample, as a fractional MIDI key, or
    // `no_pitch`; also sets `period()`.
    float estimate();
    // Skips the estimate of this hop (too quiet to matter): no pitch, no period.
    void skip() { period_ = 0; }

    // The period of the latest estimate in decimated samples (0: none).
    uint32_t period() const { return period_; }
    // How many 1 ms frames a hop's label lies before the frame on which it was estimated.
    int label_lag_frames() const { return label_lag_frames_; }
    uint32_t window() const { return window_; }
    uint32_t longest_period() const { return (window_ - 2) / 2; }

private:
    float rate_;
    uint32_t window_, lag_count_;
    int label_lag_frames_;
    std::vector<float> ring_, lags_;
    uint32_t ring_pos_ = 0, period_ = 0;
    uint64_t count_ = 0;
};

} // namespace dsp
