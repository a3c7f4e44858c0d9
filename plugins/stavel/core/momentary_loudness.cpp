#include "core/momentary_loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stavel {
namespace {

constexpr float silence_lufs = -std::numeric_limits<float>::infinity();
// A 10 ms block of zeros whose weighted energy is under this (about -200 LUFS) ends the filters'
// decay: they are put to rest, so it never reaches subnormal numbers and silence reads as such.
// A constant input (an offset) is never cut off, which would make it a step again.
constexpr double silent_block_energy = 1e-20;

} // namespace

MomentaryLoudness::MomentaryLoudness(float sample_rate_hz)
    : k_weighting_(sample_rate_hz),
      block_frames_(
          std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(0.01 * static_cast<double>(sample_rate_hz))))),
      window_frames_(static_cast<double>(block_frames_) * window_blocks), lufs_(silence_lufs) {}

void MomentaryLoudness::clear() {
    k_weighting_.clear();
    block_energy_ = 0.0;
    block_peak_ = 0.0f;
    block_filled_ = 0;
    blocks_ = {};
    next_block_ = 0;
    lufs_ = silence_lufs;
}

void MomentaryLoudness::add(const float* left, const float* right, uint32_t frames) {
    while (frames > 0) {
        const uint32_t n = std::min(frames, block_frames_ - block_filled_);
        {
            // The filters' states stay in registers over the stretch.
            WeighRun<false> weigh(bypass_highpass_, k_weighting_);
            double energy = 0.0;
            float peak = 0.0f;
            if (right) {
                for (uint32_t i = 0; i < n; ++i) {
                    energy += weigh.weigh({left[i], right[i]});
                    peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
                }
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    energy += weigh.weigh({left[i], 0.0f});
                    peak = std::max(peak, std::fabs(left[i]));
                }
            }
            block_energy_ += energy;
            block_peak_ = std::max(block_peak_, peak);
        }
        left += n;
        if (right) right += n;
        frames -= n;
        block_filled_ += n;
        if (block_filled_ == block_frames_) end_block();
    }
}

void MomentaryLoudness::add_silence(uint32_t frames) {
    constexpr uint32_t stretch = 64;
    const float zeros[stretch] = {};
    while (frames > 0) {
        const uint32_t n = std::min(frames, stretch);
        add(zeros, nullptr, n);
        frames -= n;
    }
}

void MomentaryLoudness::end_block() {
    // A non-finite sample from the host would stay in the filters for ever: start again from rest.
    if (!std::isfinite(block_energy_)) {
        block_energy_ = 0.0;
        k_weighting_.clear();
    }
    if (block_peak_ == 0.0f && block_energy_ < silent_block_energy) {
        block_energy_ = 0.0;
        k_weighting_.clear();
    }
    blocks_[next_block_] = block_energy_;
    next_block_ = (next_block_ + 1) % window_blocks;
    block_energy_ = 0.0;
    block_peak_ = 0.0f;
    block_filled_ = 0;
    // Summed afresh every block rather than kept as a running sum, which would drift.
    double sum = 0.0;
    for (const double e : blocks_) sum += e;
    lufs_ = sum > 0.0 ? static_cast<float>(-0.691 + 10.0 * std::log10(sum / window_frames_)) : silence_lufs;
}

} // namespace stavel
