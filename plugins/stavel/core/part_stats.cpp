/*
 * Keeps the record of closed parts and turns it into the statistics of a Snapshot. on_part_closed
 * writes: a quiet part only adds to a running tally, and the next part over the gate stores that
 * tally in its own record. fill changes nothing here; it unrolls the ring into time order and
 * computes both spreads from the newest entries of that copy.
 */
#include "core/part_stats.h"

#include <cmath>

namespace stavel {

void PartStats::on_part_closed(float loudness_lufs, const GainDecision& decision, float target_lufs, PartPlace place) {
    const bool below_gate = decision.below_gate;
    const float gain_db = decision.gain_db;
    if (below_gate) {
        // The first quiet part is taken whatever its loudness, because the default of 0 LUFS would
        // otherwise outrank any negative value.
        if (quiet_since_.parts == 0 || loudness_lufs > quiet_since_.loudest_lufs)
            quiet_since_.loudest_lufs = loudness_lufs;
        // Stops at the maximum, since a wrap to 0 would read as no quiet parts.
        if (quiet_since_.parts < UINT32_MAX) quiet_since_.parts += 1;
        return;
    }
    if (learn_armed_) {
        learned_lufs_ = loudness_lufs;
        learn_count_ += 1;
        learn_armed_ = false;
    }
    parts_numbered_ += 1;
    ring_[head_] = {loudness_lufs, gain_db, target_lufs, quiet_since_, parts_numbered_, decision.held_back, place};
    quiet_since_ = {};
    head_ = (head_ + 1) % history_capacity;
    if (count_ < history_capacity) count_ += 1;
}

void PartStats::clear_history() {
    ring_ = {};
    head_ = 0;
    count_ = 0;
    quiet_since_ = {};
    parts_numbered_ = 0;
    learn_armed_ = false;
}

float population_spread(const double* values, uint32_t n) {
    if (n < 2) return std::numeric_limits<float>::quiet_NaN();
    double sum = 0.0;
    double sum_sq = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += values[i];
        sum_sq += values[i] * values[i];
    }
    const double mean = sum / n;
    const double mean_sq = sum_sq / n;
    const double variance = mean_sq - mean * mean;
    // Rounding can leave the variance of nearly equal values slightly negative, and its root would
    // be NaN, the answer reserved for fewer than two values.
    return static_cast<float>(std::sqrt(variance > 0.0 ? variance : 0.0));
}

void PartStats::fill(Snapshot& out) const {
    out.part_count = count_;
    out.learned_lufs = learned_lufs_;
    out.learn_count = learn_count_;
    out.learn_armed = learn_armed_;
    out.quiet_since = quiet_since_;

    out.history = {};
    for (uint32_t i = 0; i < count_; ++i) {
        // The oldest record lies count_ slots behind head_: with head_ 5 and count_ 5 it is slot
        // 0, with head_ 5 and a full ring slot 5.
        out.history[i] = ring_[(head_ + history_capacity - count_ + i) % history_capacity];
    }

    // Newest first. After levelling, each part counts by how far it lands from the target it
    // was levelled toward, so a new target does not make the older parts look unlevelled.
    std::array<double, spread_parts> in{};
    std::array<double, spread_parts> after{};
    uint32_t n = 0;
    for (uint32_t back = 0; back < count_ && n < spread_parts; ++back) {
        const PartRecord& r = out.history[count_ - 1 - back];
        in[n] = static_cast<double>(r.loudness_in);
        after[n] =
            static_cast<double>(r.loudness_in + r.gain_db) - static_cast<double>(r.target_lufs); // summed in 32 bits
        n += 1;
    }
    out.spread_in = population_spread(in.data(), n);
    out.spread_out = population_spread(after.data(), n);
}

} // namespace stavel
