#pragma once
// Hands blocks to a plug-in the way a DAW does: raw clap::Process structs over the host's own
// buffers, in place (input and output are the same memory) or out of place (separate input and
// output buffers), with any event list and transport. Checks what comes back.

#include <cmath>
#include <cstdint>
#include <vector>

#include "abi/plugin.h"
#include "abi/process.h"
#include "hosting/event_lists.h"
#include "hosting/host.h"

namespace stavel_robustness {

enum class Placement { InPlace, OutOfPlace };

class BlockRunner {
public:
    BlockRunner(clapfw::hosting::Host& host, const clap::Plugin* plugin, uint32_t channels, uint32_t max_frames,
                Placement placement)
        : host_(host), plugin_(plugin), placement_(placement), input_(channels, std::vector<float>(max_frames)),
          output_(channels, std::vector<float>(max_frames)) {}

    // The host's input for the next block: fill input(c)[0 .. frames).
    float* input(uint32_t channel) { return input_[channel].data(); }
    const float* output(uint32_t channel) const {
        return placement_ == Placement::InPlace ? input_[channel].data() : output_[channel].data();
    }
    uint32_t channels() const { return uint32_t(input_.size()); }

    int32_t process(uint32_t frames, const clapfw::hosting::InputEventList& events,
                    const clap::TransportEvent* transport) {
        std::vector<float*> in_ptrs, out_ptrs;
        for (uint32_t c = 0; c < channels(); ++c) {
            in_ptrs.push_back(input_[c].data());
            out_ptrs.push_back(placement_ == Placement::InPlace ? input_[c].data() : output_[c].data());
            // Out of place, the output starts as garbage a plug-in must overwrite.
            if (placement_ == Placement::OutOfPlace) std::fill_n(output_[c].data(), frames, 1e30f);
        }
        clap::AudioBuffer in{in_ptrs.data(), nullptr, channels(), 0, 0};
        clap::AudioBuffer out{out_ptrs.data(), nullptr, channels(), 0, 0};
        clap::Process p{};
        p.steady_time = steady_time_;
        p.frames_count = frames;
        p.transport = transport;
        p.audio_inputs = &in;
        p.audio_outputs = &out;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = events.clap_events();
        p.out_events = sink_.clap_events();
        host_.in_audio_thread = true;
        const int32_t status = plugin_->process(plugin_, &p);
        host_.in_audio_thread = false;
        steady_time_ += frames;
        sink_.clear();
        return status;
    }

    // Samples of the last block that are NaN, infinite or subnormal.
    uint64_t bad_samples(uint32_t frames) const {
        uint64_t bad = 0;
        for (uint32_t c = 0; c < channels(); ++c) {
            const float* out = output(c);
            for (uint32_t i = 0; i < frames; ++i) {
                const int kind = std::fpclassify(out[i]);
                bad += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL;
            }
        }
        return bad;
    }

private:
    clapfw::hosting::Host& host_;
    const clap::Plugin* plugin_;
    Placement placement_;
    std::vector<std::vector<float>> input_, output_;
    clapfw::hosting::OutputEventList sink_;
    int64_t steady_time_ = 0;
};

} // namespace stavel_robustness
