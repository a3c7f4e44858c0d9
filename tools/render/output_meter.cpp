#include "output_meter.h"

#include <algorithm>
#include <cmath>

#include "core/level_math.h"

namespace stavel::render {

OutputMeter::OutputMeter(float sample_rate_hz, uint32_t channels, float measure_from_hz, const EngineLengths& lengths,
                         float trim_linear, bool bypassed, bool unbroken_filters)
    : channels_(channels), measure_frames_(lengths.measure), trim_linear_(trim_linear), bypassed_(bypassed),
      unbroken_(unbroken_filters), k_weighting_(sample_rate_hz), meter_(lengths.measure, lengths.block) {
    highpass_.design(measure_from_hz, sample_rate_hz);
}

namespace {

// A level under -100 dBFS is no offset: it weighs nothing at any gate, and what a note leaks into
// the level, still decaying in the silence after it, would otherwise be measured there as a step.
constexpr float no_offset_below = 1e-5f;

} // namespace

void OutputMeter::start(const PartRow& part) {
    meter_.start(frame_);
    if (unbroken_) return;
    const float gain = bypassed_ ? 1.0f : db_to_linear(part.gain_db) * trim_linear_;
    StereoFrame level{part.lead_in[0] * gain, part.lead_in[1] * gain};
    if (std::fabs(level[0]) < no_offset_below && std::fabs(level[1]) < no_offset_below) level = {0.0f, 0.0f};
    k_weighting_.settle(highpass_.settle(level));
}

void OutputMeter::close(std::vector<PartRow>& parts) { parts[measuring_].loudness_out = meter_.close(); }

void OutputMeter::measure(const StereoFrame* tap, uint32_t n, std::vector<PartRow>& parts) {
    double energy[stretch];
    weigh_stretch(highpass_, k_weighting_, tap, energy, n);
    if (!meter_.active()) return; // unbroken filters between parts
    meter_.add_run(energy, n);
    if (meter_.full()) close(parts);
}

void OutputMeter::add(const std::vector<std::vector<float>>& channels, uint64_t offset, uint64_t frames,
                      std::vector<PartRow>& parts) {
    const float* left = channels[0].data() + offset;
    const float* right = channels_ == 2 ? channels[1].data() + offset : nullptr;
    StereoFrame tap[stretch];
    for (uint64_t i = 0; i < frames;) {
        // A part that began before the file starts measuring on its first frame.
        while (next_part_ < parts.size() && parts[next_part_].start_frame <= int64_t(frame_)) {
            if (meter_.active()) close(parts);
            measuring_ = next_part_++;
            start(parts[measuring_]);
        }
        uint64_t n = frames - i;
        if (next_part_ < parts.size()) n = std::min(n, uint64_t(parts[next_part_].start_frame - int64_t(frame_)));
        // Between parts settled filters need not run (a part start settles every state); unbroken
        // ones hear every frame. A stretch ends where the part fills.
        if (meter_.active() || unbroken_) {
            n = std::min(n, stretch);
            if (meter_.active()) n = std::min(n, measure_frames_ - meter_.measured());
            for (uint64_t k = 0; k < n; ++k) tap[k] = {left[i + k], right ? right[i + k] : 0.0f};
            measure(tap, uint32_t(n), parts);
        }
        i += n;
        frame_ += n;
    }
}

void OutputMeter::finish(std::vector<PartRow>& parts) {
    const StereoFrame silence[stretch] = {};
    while (meter_.active())
        measure(silence, uint32_t(std::min<uint64_t>(measure_frames_ - meter_.measured(), stretch)), parts);
}

} // namespace stavel::render
