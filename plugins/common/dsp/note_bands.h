#pragma once
// The front end of the note-start finder: the input cut into the bands its level envelopes follow
// and decimated to an analysis rate of about 6 kHz for the spectrum and the pitch. Per 1 ms frame
// it sums the power of the pluck band (above 2 kHz), the body band (300 Hz..2.4 kHz) and the whole
// band (under 2.4 kHz). No allocation.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "biquad.h"

namespace dsp {

struct BandPowers {
    float pluck = 0.0f, body = 0.0f, whole = 0.0f; // mean squares over one frame
};

class NoteBands {
public:
    explicit NoteBands(float sample_rate_hz = 48000.0f);

    uint32_t decimation() const { return decimation_; }
    float analysis_rate() const { return analysis_rate_; }
    uint32_t frame_samples() const { return frame_samples_; }

    void reset();

    // The next input samples: `decimated(x)` for each decimated sample, `frame(powers)` for each
    // completed 1 ms frame, in time order. The filters run on local copies, kept in registers
    // across the loop.
    template <class OnDecimated, class OnFrame>
    void process(const float* in, uint32_t n, OnDecimated decimated, OnFrame frame) {
        Biquad pluck = pluck_, anti_alias_0 = anti_alias_[0], anti_alias_1 = anti_alias_[1];
        float pluck_sum = pluck_sum_;
        uint32_t phase = phase_;
        for (uint32_t left = n; left > 0;) {
            const uint32_t run = std::min(left, frame_samples_ - in_frame_); // up to the end of this frame
            for (const float* end = in + run; in != end; ++in) {
                float x = *in;
                if (!(std::fabs(x) <= 4.0f))
                    x = std::isnan(x) ? 0.0f : std::clamp(x, -4.0f, 4.0f); // 12 dB over full scale at most
                const float p = pluck.process(x);
                pluck_sum += p * p;
                const float low = anti_alias_1.process(anti_alias_0.process(x));
                if (++phase == decimation_) {
                    phase = 0;
                    add_decimated(low);
                    decimated(low);
                }
            }
            left -= run;
            in_frame_ += run;
            if (in_frame_ == frame_samples_) {
                for (Biquad* f : {&pluck, &anti_alias_0, &anti_alias_1, &body_}) flush_tiny(*f);
                pluck_sum_ = pluck_sum;
                close_frame();
                pluck_sum = 0.0f;
                frame(frame_);
            }
        }
        pluck_ = pluck;
        anti_alias_[0] = anti_alias_0;
        anti_alias_[1] = anti_alias_1;
        pluck_sum_ = pluck_sum;
        phase_ = phase;
    }

private:
    // A filter ringing out into silence would reach subnormal values, which cost many times a
    // normal operation: far under any level heard, they are taken as silence.
    static void flush_tiny(Biquad& f) {
        if (std::fabs(f.s1) < 1e-15f) f.s1 = 0.0f;
        if (std::fabs(f.s2) < 1e-15f) f.s2 = 0.0f;
    }
    void add_decimated(float low) {
        whole_sum_ += low * low;
        const float b = body_.process(low);
        body_sum_ += b * b;
        ++decimated_in_frame_;
    }
    void close_frame();

    uint32_t decimation_, frame_samples_;
    float analysis_rate_;
    Biquad pluck_, anti_alias_[2], body_;
    float pluck_sum_ = 0.0f, whole_sum_ = 0.0f, body_sum_ = 0.0f;
    uint32_t in_frame_ = 0, phase_ = 0, decimated_in_frame_ = 0;
    BandPowers frame_;
};

} // namespace dsp
