#pragma once
// Momentary loudness as BS.1770 defines it: the K-weighted signal's mean square over the last
// 400 ms, summed over the channels, as -0.691 + 10 log10 of it. The energy is kept in 10 ms
// blocks on a ring of 40, so the value moves every 10 ms. Audio thread only; nothing allocates,
// not even at construction.

#include <array>
#include <cstdint>

#include "core/measure_filters.h"

namespace stavel {

class MomentaryLoudness {
public:
    static constexpr uint32_t window_blocks = 40; // 400 ms of 10 ms blocks

    explicit MomentaryLoudness(float sample_rate_hz);

    // Back to silence: filters at rest, the window empty.
    void clear();

    // `frames` frames of audio; `right` null for a mono signal or a missing channel, which then
    // adds nothing.
    void add(const float* left, const float* right, uint32_t frames);

    // `frames` frames of silence.
    void add_silence(uint32_t frames);

    // LUFS over the last 400 ms (silence before the first frames); minus infinity for silence.
    float lufs() const { return lufs_; }

private:
    void end_block();

    MeasureHighpass bypass_highpass_; // never designed: passes the signal through
    KWeighting k_weighting_;
    uint32_t block_frames_;
    double window_frames_;

    double block_energy_ = 0.0;
    float block_peak_ = 0.0f; // of the input
    uint32_t block_filled_ = 0;
    std::array<double, window_blocks> blocks_{};
    uint32_t next_block_ = 0;
    float lufs_;
};

} // namespace stavel
