/*
 * Takes a headless instance through the host's life cycle: the constructor creates and initialises
 * it, then a test sets parameters, calls activate and start, and feeds slices of a longer signal
 * to run. Two flags remember how far the instance has come, so that re-activation and the
 * destructor undo just the steps that were taken. Audio is processed in place, so a test that
 * needs the dry signal copies it first.
 */
#pragma once
// One Stavel instance created in-process from the plug-in's definition and driven through its
// clap::Plugin function table, with access to the hooks behind it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "definition.h"
#include "framework/plugin_instance.h"
#include "hosting/host.h"
#include "leveller_plugin.h"

namespace stavel::test {

class ShellFixture : public ::testing::Test {
public:
    ShellFixture() {
        instance_ = new clapfw::PluginInstance(stavel::headless_definition(), host_.clap_host());
        plugin_ = instance_->clap_plugin();
        plugin_->init(plugin_);
    }
    // Undoes the steps in reverse, whatever stage the test ended at. The host is a member, so it
    // is still alive while destroy runs.
    ~ShellFixture() override {
        if (processing_) plugin_->stop_processing(plugin_);
        if (active_) plugin_->deactivate(plugin_);
        plugin_->destroy(plugin_);
    }

    stavel::LevellerPlugin& shell() { return static_cast<stavel::LevellerPlugin&>(instance_->hooks()); }
    // Needs an earlier successful activate: before that there is no engine to dereference.
    const stavel::Leveller& engine() { return *shell().engine(); }

    // May be called again to change the rate: a running instance is stopped and deactivated first.
    // Processing stays off afterwards until start is called. On refusal active_ is false, so the
    // destructor won't deactivate.
    bool activate(double rate) {
        if (processing_) {
            plugin_->stop_processing(plugin_);
            processing_ = false;
        }
        if (active_) plugin_->deactivate(plugin_);
        active_ = plugin_->activate(plugin_, rate, 1, 16384);
        return active_;
    }
    void start() { processing_ = plugin_->start_processing(plugin_); }

    // Sets a parameter by its plain value, as a host flush would.
    void set_param(stavel::ParamIndex index, float plain) {
        clapfw::Param& p = instance_->params().at(index);
        // Goes straight to the parameter without an event, so it also works before activation.
        p.set_normalized(p.normalize(plain));
    }

    // Processes `frames` frames of `channels` in one block.
    int32_t run(std::vector<std::vector<float>>& channels, uint32_t offset, uint32_t frames,
                const clapfw::hosting::InputEventList* in = nullptr, const clap::TransportEvent* transport = nullptr) {
        std::vector<float*> pointers;
        // Nothing checks the range: offset + frames must not exceed the length of any channel.
        for (auto& c : channels) pointers.push_back(c.data() + offset);
        clap::AudioBuffer buffer{pointers.data(), nullptr, uint32_t(pointers.size()), 0, 0};
        // Used when the caller passes no events, so that in_events is never null.
        clapfw::hosting::InputEventList empty;
        clapfw::hosting::OutputEventList out;
        clap::Process p{};
        p.frames_count = frames;
        p.transport = transport;
        p.audio_inputs = &buffer;
        p.audio_outputs = &buffer;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = (in ? in : &empty)->clap_events();
        p.out_events = out.clap_events();
        return plugin_->process(plugin_, &p);
    }

    // Empties the ring and returns how many snapshots it held. The ring keeps only two, so a
    // result of 2 can mean that more were published since the last call. If given, last ends up
    // with the newest and is left alone when there were none.
    int popped_snapshots(stavel::Snapshot* last = nullptr) {
        int n = 0;
        stavel::Snapshot s;
        while (shell().bridge()->snapshot_ring.pop(s)) {
            ++n;
            if (last) *last = s;
        }
        return n;
    }

    clapfw::hosting::Host host_;
    clapfw::PluginInstance* instance_ = nullptr;
    const clap::Plugin* plugin_ = nullptr;
    bool active_ = false, processing_ = false;
};

// A sine burst, the same on every channel.
inline std::vector<std::vector<float>> sine(uint32_t channels, uint32_t frames, double hz, double amplitude,
                                            double rate) {
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    for (uint32_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index in double precision, so no error builds up over
        // long signals.
        const float v = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
        for (auto& c : out) c[i] = v;
    }
    return out;
}

} // namespace stavel::test
