/*
 * Designs the band filters for the sample rate and turns the sums that process gathers into each
 * frame's mean powers.
 */
#include "note_bands.h"

#include <numbers>

namespace dsp {

namespace {

constexpr float pluck_hz = 2000.0f, body_hz = 300.0f, analysis_hz = 6000.0f;

BiquadCoefficients design_highpass(float cutoff_hz, float sample_rate_hz) {
    // The clamp keeps the cutoff above zero and under half the sample rate.
    const float w = 2.0f * std::numbers::pi_v<float> * std::clamp(cutoff_hz / sample_rate_hz, 0.00001f, 0.49f);
    const float cos_w = std::cos(w), alpha = std::sin(w) / std::numbers::sqrt2_v<float>, a0 = 1.0f + alpha;
    BiquadCoefficients c;
    c.b0 = (1.0f + cos_w) / 2.0f / a0;
    c.b1 = -(1.0f + cos_w) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0f * cos_w / a0;
    c.a2 = (1.0f - alpha) / a0;
    return c;
}

} // namespace

// At 44.1 kHz the decimation is 7 (7.35 rounded), the analysis rate 6300 Hz and a frame 44
// samples.
NoteBands::NoteBands(float sample_rate_hz)
    : decimation_(std::max<uint32_t>(1, uint32_t(std::lround(sample_rate_hz / analysis_hz)))),
      frame_samples_(std::max<uint32_t>(1, uint32_t(std::lround(sample_rate_hz / 1000.0f)))),
      analysis_rate_(sample_rate_hz / float(decimation_)) {
    pluck_.c = design_highpass(pluck_hz, sample_rate_hz);
    anti_alias_[0].c = anti_alias_[1].c = design_lowpass(0.4f * analysis_rate_, sample_rate_hz);
    // This filter runs on decimated samples, so it is designed at their rate.
    body_.c = design_highpass(body_hz, analysis_rate_);
}

void NoteBands::reset() {
    pluck_.reset();
    anti_alias_[0].reset();
    anti_alias_[1].reset();
    body_.reset();
    pluck_sum_ = whole_sum_ = body_sum_ = 0.0f;
    in_frame_ = phase_ = decimated_in_frame_ = 0;
    frame_ = {};
}

void NoteBands::close_frame() {
    // The count can vary by frame, as phase_ runs on across frames: 44 samples decimated by 7 give
    // 6 or 7.
    const float decimated = float(std::max<uint32_t>(1, decimated_in_frame_));
    frame_.pluck = pluck_sum_ / float(frame_samples_);
    frame_.body = body_sum_ / decimated;
    frame_.whole = whole_sum_ / decimated;
    pluck_sum_ = whole_sum_ = body_sum_ = 0.0f;
    in_frame_ = decimated_in_frame_ = 0;
}

} // namespace dsp
