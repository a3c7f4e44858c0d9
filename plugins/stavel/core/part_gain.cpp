/*
 * Turns a part's loudness into a gain in dB, queues it under the part's start frame, and begins
 * the ramp once step finds the entry due.
 */
#include "core/part_gain.h"

#include <algorithm>

#include "core/level_math.h"

namespace stavel {

GainDecision decide_gain(float loudness_lufs, const Settings& s, float last_gain_db) {
    if (s.gate > loudness_lufs) return {last_gain_db, true};
    // With target -14, loudness -20 and amount 50 this gives 6 x 0.5 = 3 dB; a part louder than
    // the target gets a negative gain.
    const float g = (s.target - loudness_lufs) * (s.amount * 0.01f);
    const float limited = std::clamp(g, -s.range, s.range);
    return {limited, false, limited != g};
}

void PartGain::clear() {
    last_gain_db_ = 0.0f;
    current_ = 1.0f;
    ramp_start_ = 1.0f;
    ramp_end_ = 1.0f;
    ramp_left_ = 0;
    head_ = 0;
    count_ = 0;
}

GainDecision PartGain::decide(float loudness_lufs, const Settings& settings, uint64_t start_frame) {
    const GainDecision d = decide_gain(loudness_lufs, settings, last_gain_db_);
    // A part under the gate leaves this value alone but is still queued, with the gain it kept.
    if (!d.below_gate) last_gain_db_ = d.gain_db;
    if (count_ < queue_capacity) {
        queue_[(head_ + count_) % queue_capacity] = {start_frame, d.gain_db};
        count_ += 1;
    }
    return d;
}

void PartGain::take_due_entry() {
    const PendingGain entry = queue_[head_];
    head_ = (head_ + 1) % queue_capacity;
    count_ -= 1;
    // A ramp that begins while another runs starts from where the gain stands now.
    ramp_start_ = current_;
    ramp_end_ = db_to_linear(entry.gain_db);
    ramp_left_ = ramp_frames_;
}

} // namespace stavel
