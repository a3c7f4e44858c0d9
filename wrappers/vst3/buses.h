#pragma once
// The component's buses as a VST 3 host sees them: one main audio input and output whose
// arrangement selects the framework's port configuration (stereo or mono), and the note input as
// one event bus. [main-thread]

#include <cstddef>

#include "vst3/abi/all.h"
#include "framework/plugin_hooks.h"

namespace stavel_vst3 {

class Buses {
public:
    explicit Buses(const clapfw::PluginDefinition& definition);

    vst3::int32 count(vst3::MediaType type, vst3::BusDirection dir) const;
    vst3::tresult info(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index, vst3::BusInfo& bus) const;
    vst3::tresult activate(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index, bool state);

    // The port configuration whose arrangement is `in` and `out` on the one input and output, or
    // nothing. Null pointers and other counts find nothing.
    bool find_config(const vst3::SpeakerArrangement* in, vst3::int32 ins, const vst3::SpeakerArrangement* out,
                     vst3::int32 outs, std::size_t& config) const;
    void select(std::size_t config) { config_ = config; }
    std::size_t selected() const { return config_; }
    vst3::tresult arrangement(vst3::BusDirection dir, vst3::int32 index, vst3::SpeakerArrangement& arr) const;
    vst3::uint32 channels() const { return definition_.port_configs[config_].channels; }

private:
    bool exists(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index) const;

    const clapfw::PluginDefinition& definition_;
    std::size_t config_ = 0;
    bool audio_active_[2] = {true, true}; // input, output
    bool events_active_ = true;
};

// The arrangement of a channel count this module offers: mono or stereo.
vst3::SpeakerArrangement arrangement_of(vst3::uint32 channels);

} // namespace stavel_vst3
