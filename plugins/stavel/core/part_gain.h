#pragma once
// One gain per part: the decision when a part's loudness is known, the queue of decided gains
// and the 5 ms smoothstep ramp that puts each gain in place just before its part reaches the
// output. Audio thread only; the queue is a fixed ring, nothing allocates.

#include <array>
#include <cstdint>

#include "core/settings.h"

namespace stavel {

struct GainDecision {
    float gain_db;
    bool below_gate;
    bool held_back = false; // +-range cut the correction short: the part lands off the target
};

// The gain for a part at `loudness_lufs`: (target - loudness) x amount, limited to +-range; a part
// under the gate keeps `last_gain_db`. A part exactly at the gate is not below it.
GainDecision decide_gain(float loudness_lufs, const Settings& settings, float last_gain_db);

struct PendingGain {
    uint64_t start_frame; // the part's first frame (engine frame counter)
    float gain_db;
};

class PartGain {
public:
    static constexpr uint32_t queue_capacity = 32;

    PartGain(uint64_t measure_frames, uint64_t ramp_frames)
        : measure_frames_(measure_frames), ramp_frames_(ramp_frames), ramp_frames_f_(static_cast<float>(ramp_frames)) {}

    // Back to 0 dB, unity, no ramp, empty queue.
    void clear();

    // Decides the gain of a part that started on `start_frame` and queues it. When the queue is
    // full the new entry is dropped.
    GainDecision decide(float loudness_lufs, const Settings& settings, uint64_t start_frame);

    // Once per frame with the engine's frame counter: takes a due entry (its part's first sample
    // reaches the output tap O frames later) and advances the ramp.
    void step(uint64_t frame) {
        if (count_ > 0 && frame >= measure_frames_ + queue_[head_].start_frame) take_due_entry();
        if (ramp_left_ > 0) {
            ramp_left_ -= 1;
            if (ramp_left_ == 0) {
                current_ = ramp_end_; // exactly the end value on the last ramp frame
            } else {
                const float w = 1.0f - static_cast<float>(ramp_left_) / ramp_frames_f_;
                current_ = ramp_start_ + (ramp_end_ - ramp_start_) * (w * w * (3.0f - 2.0f * w));
            }
        }
    }

    // `step` for frames first_frame .. first_frame + n - 1; gain[i] = the current gain after each.
    // Between ramps nothing moves until the next entry is due, so those frames are filled at once.
    void run(uint64_t first_frame, uint32_t n, float* gain) {
        uint32_t i = 0;
        while (i < n) {
            if (ramp_left_ == 0) {
                uint32_t still = n;
                if (count_ > 0) {
                    const uint64_t due = measure_frames_ + queue_[head_].start_frame;
                    if (due < first_frame + n)
                        still = due > first_frame + i ? static_cast<uint32_t>(due - first_frame) : i;
                }
                for (; i < still; ++i) gain[i] = current_;
                if (i == n) break;
            }
            step(first_frame + i);
            gain[i++] = current_;
        }
    }

    float current_linear() const { return current_; }
    float last_gain_db() const { return last_gain_db_; }

private:
    void take_due_entry();

    uint64_t measure_frames_;
    uint64_t ramp_frames_;
    float ramp_frames_f_;

    float last_gain_db_ = 0.0f;
    float current_ = 1.0f;
    float ramp_start_ = 1.0f;
    float ramp_end_ = 1.0f;
    uint64_t ramp_left_ = 0;

    std::array<PendingGain, queue_capacity> queue_{};
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

} // namespace stavel
