#pragma once
// Output trim and bypass crossfade, both gliding with a 10 ms one-pole. The trim and the part
// gain act only on the processed path: fully bypassed, the output is the delayed input untouched.
// Audio thread only; no allocation.

#include <cmath>

#include "core/level_math.h"
#include "core/stereo_frame.h"

namespace stavel {

class OutputStage {
public:
    explicit OutputStage(float sample_rate_hz)
        : k_(static_cast<float>(-std::expm1(-1.0 / (0.01 * static_cast<double>(sample_rate_hz))))) {}

    // New targets from the settings; `jump` sets the glides to their targets at once (first
    // apply after create or reset), so start-up has no glide.
    void set_targets(float output_db, bool bypass, bool jump) {
        // 10^(output/20) is formed here once per change rather than every frame: same value.
        target_gain_ = db_to_linear(output_db);
        target_mix_ = bypass ? 1.0f : 0.0f;
        if (jump) {
            gain_ = target_gain_;
            mix_ = target_mix_;
        }
    }

    // One frame: glides, then the crossfade between the processed and the dry output tap.
    StereoFrame process(float dry_left, float dry_right, float part_gain_linear) {
        // Single-precision glides stall short of their targets once a step falls under half a
        // unit in the last place (+12 dB stops about 1.4e-5 low), so a glide that no longer
        // moves ends on its target. A settled glide is skipped.
        if (gain_ != target_gain_) {
            const float gain = gain_ + (target_gain_ - gain_) * k_;
            gain_ = gain == gain_ ? target_gain_ : gain;
        }
        if (mix_ != target_mix_) {
            const float mix = mix_ + (target_mix_ - mix_) * k_;
            mix_ = (mix == mix_ || std::fabs(target_mix_ - mix) < 0.000001f) ? target_mix_ : mix;
        }
        if (!(mix_ < 1.0f)) return {dry_left, dry_right};
        const float wet_left = dry_left * part_gain_linear * gain_;
        const float wet_right = dry_right * part_gain_linear * gain_;
        return {wet_left + (dry_left - wet_left) * mix_, wet_right + (dry_right - wet_right) * mix_};
    }

    // `n` frames, as `n` process calls. Once both glides are settled the rest of the frames take
    // the same formula with fixed gain and mix.
    void process_block(const StereoFrame* dry, const float* part_gain, StereoFrame* out, uint32_t n) {
        uint32_t i = 0;
        for (; i < n && (gain_ != target_gain_ || mix_ != target_mix_); ++i)
            out[i] = process(dry[i][0], dry[i][1], part_gain[i]);
        if (!(mix_ < 1.0f)) {
            for (; i < n; ++i) out[i] = dry[i];
            return;
        }
        const float gain = gain_, mix = mix_;
        for (; i < n; ++i) {
            const float g = part_gain[i];
            for (int ch = 0; ch < 2; ++ch) {
                const float wet = dry[i][ch] * g * gain;
                out[i][ch] = wet + (dry[i][ch] - wet) * mix;
            }
        }
    }

    float gain_linear() const { return gain_; }
    float bypass_mix() const { return mix_; }

private:
    float k_; // 1 - e^(-1 / (0.01 s x rate)): a 10 ms time constant
    float target_gain_ = 1.0f;
    float target_mix_ = 0.0f;
    float gain_ = 1.0f;
    float mix_ = 0.0f;
};

} // namespace stavel
