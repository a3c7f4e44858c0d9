#include "running_range.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

constexpr float floor_fraction = 0.05f, loud_fraction = 0.97f;
constexpr float rescale_above = 1e30f;

} // namespace

// Forgetting by weighting each new level more than the last (exp(1 / memory) per frame), rescaled
// now and then: no pass over the bins per frame.
RunningRange::RunningRange(float memory_frames) : growth_(std::exp(1.0f / std::max(memory_frames, 1.0f))) {}

void RunningRange::reset() {
    weight_.fill(0.0f);
    increment_ = 1.0f;
    total_ = 0.0f;
    floor_ = loud_ = lowest_db;
}

void RunningRange::add(float level_db) {
    const int bin = std::clamp(int((level_db - lowest_db) / bin_db), 0, bins - 1);
    weight_[std::size_t(bin)] += increment_;
    total_ += increment_;
    increment_ *= growth_;
    if (increment_ > rescale_above) {
        const float scale = 1.0f / increment_;
        for (float& w : weight_) w *= scale;
        total_ *= scale;
        increment_ = 1.0f;
    }
}

void RunningRange::update() {
    if (total_ <= 0.0f) return;
    const float floor_at = floor_fraction * total_, loud_at = loud_fraction * total_;
    float sum = 0.0f;
    bool floor_found = false;
    for (int b = 0; b < bins; ++b) {
        sum += weight_[std::size_t(b)];
        if (!floor_found && sum >= floor_at) {
            floor_ = lowest_db + bin_db * (float(b) + 0.5f);
            floor_found = true;
        }
        if (sum >= loud_at) {
            loud_ = lowest_db + bin_db * (float(b) + 0.5f);
            return;
        }
    }
}

} // namespace dsp
