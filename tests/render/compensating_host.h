#pragma once
// A host double that compensates the plug-in's latency as Ardour 7.3 (VST3) and qtractor 0.9.31
// (CLAP) were measured to: it reads the track one latency ahead and passes, with each block, the
// song position at which that block's output is heard, the position of the block's input less
// the latency. It loads a .clap with dlopen and drives it through its CLAP interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abi/params.h"
#include "abi/ports.h"
#include "abi/small_extensions.h"
#include "framework/host_id.h"
#include "hosting/host.h"

namespace stavel::test {

// The song's tempo: `bpm` from beat 0, `bpm_after` from `change_beat` on. Song frames count from
// beat 0 (negative before it).
struct TempoMap {
    double sample_rate;
    double bpm;
    double change_beat = std::numeric_limits<double>::infinity();
    double bpm_after = 0.0;

    double change_frame() const { return change_beat * 60.0 / bpm * sample_rate; }
    double beats_at(double song_frame) const {
        if (song_frame < change_frame()) return song_frame / sample_rate * bpm / 60.0;
        return change_beat + (song_frame - change_frame()) / sample_rate * bpm_after / 60.0;
    }
    double bpm_at(double song_frame) const { return song_frame < change_frame() ? bpm : bpm_after; }
    double frame_of(double beat) const {
        if (beat < change_beat) return beat * 60.0 / bpm * sample_rate;
        return change_frame() + (beat - change_beat) * 60.0 / bpm_after * sample_rate;
    }
};

// Where the playback is in the song: from song frame 0 on, jumping back once from `loop_end` to
// `loop_start`.
struct Playback {
    int64_t loop_end = std::numeric_limits<int64_t>::max();
    int64_t loop_start = 0;

    int64_t song_frame(int64_t played) const { return played < loop_end ? played : loop_start + (played - loop_end); }
};

// A parameter as a user types it: id ("grid") and value text ("1/8").
using TypedValue = std::pair<std::string, std::string>;

class CompensatingHost {
public:
    explicit CompensatingHost(const char* clap_path) : module_(clap_path) {}

    // Creates the instance, types in `values`, selects the layout with `channels` and activates.
    testing::AssertionResult start(uint32_t sample_rate, uint32_t channels, const std::vector<TypedValue>& values) {
        if (!module_.entry()) return testing::AssertionFailure() << module_.error();
        plugin_ = std::make_unique<clapfw::hosting::PluginHandle>(module_.entry(), host_, "com.ferrowick.stavel");
        if (!*plugin_) return testing::AssertionFailure() << "no instance";
        const auto* params = plugin_->extension<clap::PluginParams>(clap::ext_params);
        clapfw::hosting::InputEventList changes;
        for (const auto& [id, text] : values) {
            double value = 0.0;
            const uint32_t host_id = clapfw::host_id_of(id);
            if (!params->text_to_value(plugin_->plugin(), host_id, text.c_str(), &value))
                return testing::AssertionFailure() << id << "=" << text << " does not convert";
            changes.add(clapfw::hosting::param_value_event(0, host_id, value));
        }
        clapfw::hosting::OutputEventList sink;
        params->flush(plugin_->plugin(), changes.clap_events(), sink.clap_events());
        if (!select_layout(channels)) return testing::AssertionFailure() << "no layout with " << channels;
        if (!plugin_->activate(sample_rate, 1, 4096) || !plugin_->start_processing())
            return testing::AssertionFailure() << "activation refused";
        return testing::AssertionSuccess();
    }

    uint32_t latency() const {
        const auto* latency = plugin_->extension<clap::PluginLatency>(clap::ext_latency);
        return latency->get(plugin_->plugin());
    }

    // Plays `input` (one vector per channel, in playback order), then a latency of silence, in
    // blocks of `block` frames. Returns the output with the latency taken out: frame i carries
    // input frame i.
    std::vector<std::vector<float>> play(const std::vector<std::vector<float>>& input, uint32_t block,
                                         const TempoMap& tempo, const Playback& playback = {}) {
        const uint32_t delay = latency();
        const uint64_t frames = input[0].size(), total = frames + delay;
        std::vector<std::vector<float>> buffer(input.size(), std::vector<float>(block));
        std::vector<std::vector<float>> output(input.size(), std::vector<float>(frames));
        for (uint64_t at = 0; at < total; at += block) {
            const auto n = uint32_t(std::min<uint64_t>(block, total - at));
            for (std::size_t c = 0; c < input.size(); ++c)
                for (uint32_t i = 0; i < n; ++i) buffer[c][i] = at + i < frames ? input[c][at + i] : 0.0f;
            const double heard = double(playback.song_frame(int64_t(at))) - double(delay);
            const clap::TransportEvent transport =
                clapfw::hosting::transport_event(0, tempo.bpm_at(heard), true, tempo.beats_at(heard));
            plugin_->process(buffer, 0, n, nullptr, nullptr, &transport);
            for (std::size_t c = 0; c < input.size(); ++c)
                for (uint32_t i = 0; i < n; ++i)
                    if (at + i >= delay) output[c][at + i - delay] = buffer[c][i];
        }
        return output;
    }

private:
    bool select_layout(uint32_t channels) {
        const auto* configs = plugin_->extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
        for (uint32_t i = 0; configs && i < configs->count(plugin_->plugin()); ++i) {
            clap::AudioPortsConfig config{};
            if (configs->get(plugin_->plugin(), i, &config) && config.main_input_channel_count == channels)
                return configs->select(plugin_->plugin(), config.id);
        }
        return false;
    }

    clapfw::hosting::LoadedModule module_;
    clapfw::hosting::Host host_;
    std::unique_ptr<clapfw::hosting::PluginHandle> plugin_;
};

} // namespace stavel::test
