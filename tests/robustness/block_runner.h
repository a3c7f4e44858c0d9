#pragma once
// Hands blocks to a plug-in the way a DAW does: raw clap::Process structs over the host's own
// buffers, in place (input and output are the same memory) or out of place (separate input and
// output buffers), with any event list and transport. Checks what comes back.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "abi/plugin.h"
#include "abi/process.h"
#include "hosting/event_lists.h"
#include "hosting/host.h"

namespace stavel::test {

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
        // The input's constant mask says which channels hold one value throughout, as hosts
        // mark silence; the output's starts stale (every channel marked), as a host that reuses
        // its buffer structs leaves it: the plug-in must say what its output is.
        uint64_t constant_in = 0;
        for (uint32_t c = 0; c < channels(); ++c)
            if (std::all_of(input_[c].begin(), input_[c].begin() + frames, [&](float x) { return x == input_[c][0]; }))
                constant_in |= uint64_t(1) << c;
        const std::vector<std::vector<float>> original =
            placement_ == Placement::OutOfPlace ? input_ : std::vector<std::vector<float>>{};
        clap::AudioBuffer in{in_ptrs.data(), nullptr, channels(), 0, constant_in};
        clap::AudioBuffer out{out_ptrs.data(), nullptr, channels(), 0, ~uint64_t(0)};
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
        // A channel the plug-in marks constant must be constant; out of place, the input stays
        // as the host gave it.
        for (uint32_t c = 0; c < channels(); ++c) {
            const float* o = output(c);
            if ((out.constant_mask >> c) & 1u)
                contract_breaches_ += !std::all_of(o, o + frames, [&](float x) { return x == o[0]; });
        }
        if (placement_ == Placement::OutOfPlace)
            for (uint32_t c = 0; c < channels(); ++c)
                contract_breaches_ += !std::equal(original[c].begin(), original[c].begin() + frames, input_[c].begin());
        sink_.clear();
        return status;
    }

    // Samples of the last block that are NaN, infinite or subnormal, plus every breach so far of
    // the buffer contract (a channel falsely marked constant, an input changed out of place).
    uint64_t bad_samples(uint32_t frames) const {
        uint64_t bad = contract_breaches_;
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
    uint64_t contract_breaches_ = 0;
};

} // namespace stavel::test
