#include "core/part_meter.h"

#include "core/level_math.h"

namespace stavel {

float PartMeter::close() {
    active_ = false;
    if (measured_ == 0) return static_cast<float>(power_to_lufs(0.0));

    const uint64_t filled = (measured_ + block_frames_ - 1) / block_frames_;
    const uint32_t used = filled < block_count ? static_cast<uint32_t>(filled) : block_count;

    std::array<double, block_count> means{};
    double loudest = 0.0;
    for (uint32_t i = 0; i < used; ++i) {
        const uint64_t n = blocks_[i].count > 0 ? blocks_[i].count : 1;
        means[i] = blocks_[i].sum / static_cast<double>(n);
        if (means[i] > loudest) loudest = means[i]; // NaN means are passed over
    }

    // Relative gate: only blocks within 20 dB of the loudest count; a short last block weighs
    // equally in this test and by its sample count in the mean below.
    double sum = 0.0;
    uint64_t count = 0;
    for (uint32_t i = 0; i < used; ++i) {
        if (means[i] >= 0.01 * loudest) {
            sum += blocks_[i].sum;
            count += blocks_[i].count;
        }
    }
    const uint64_t n = count > 0 ? count : 1;
    return static_cast<float>(power_to_lufs(sum / static_cast<double>(n)));
}

} // namespace stavel
