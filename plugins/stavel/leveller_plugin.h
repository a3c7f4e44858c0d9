#pragma once
// The Stavel instance: parameters, the engine and the audio-thread driver that runs it, and the
// bridge an editor reads (the editor itself is built by the definition's factory).
//
// Threads: initialize runs on the main thread under the instance lock; reset and process on the
// audio thread (reset also under the lock after a state load). The engine is touched only there.

#include <array>
#include <limits>
#include <memory>
#include <optional>

#include "core/leveller.h"
#include "core/momentary_loudness.h"
#include "framework/plugin_hooks.h"
#include "model/editor_bridge.h"
#include "model/plugin_params.h"

namespace stavel {

class LevellerPlugin final : public clapfw::PluginHooks {
public:
    LevellerPlugin();

    clapfw::ParamSet& params() override { return params_->set(); }
    const std::shared_ptr<PluginParams>& plugin_params() const { return params_; }
    const std::shared_ptr<EditorBridge>& bridge() const { return bridge_; }

    clapfw::InitResult initialize(const clapfw::AudioSetup& setup, std::optional<uint32_t>& latency_samples) override;
    void reset() override;
    int32_t process(clapfw::ProcessBlock& block) override;

    // For tests and the offline renderer (same thread rules as process).
    const std::optional<Leveller>& engine() const { return engine_; }
    uint64_t snapshot_interval() const { return snapshot_interval_; }

private:
    void handle_note(const clapfw::NoteMessage& note);
    void set_transport(const clap::TransportEvent* transport);
    // Publishes a snapshot when snapshot_interval_ frames are done; runs never pass that point.
    void count_frames(uint32_t frames);
    // The engine over `frames` frames in place; without buffers it hears silence. The loudness
    // meters hear its input before it and its output after it.
    void run_engine(float* left, float* right, uint32_t frames);
    void meter(MomentaryLoudness& meter, const float* left, const float* right, uint32_t frames);

    std::shared_ptr<PluginParams> params_;
    std::shared_ptr<EditorBridge> bridge_;
    std::optional<Leveller> engine_;
    // Momentary loudness of the input and the output for the editor's meters; built with the engine.
    std::optional<MomentaryLoudness> input_loudness_;
    std::optional<MomentaryLoudness> output_loudness_;
    // The meters' readings go out six times a second (every fifth snapshot): often enough to
    // read a 400 ms loudness, and each new reading costs the editor a frame, which keeps the
    // open editor of a playing track within its share of the GUI thread.
    static constexpr uint32_t snapshots_per_meter_reading = 5;
    uint32_t snapshots_since_meter_reading_ = 0;
    float meter_reading_in_ = -std::numeric_limits<float>::infinity();
    float meter_reading_out_ = -std::numeric_limits<float>::infinity();
    // Keys held on the note input, oldest first: a wildcard note-off releases them oldest first,
    // so the newest goes last and no earlier note sounds again.
    std::array<uint8_t, 128> held_keys_{};
    uint32_t held_count_ = 0;
    void forget_key(uint8_t key);
    uint64_t samples_since_snapshot_ = 0;
    uint64_t snapshot_interval_ = 1600;
};

} // namespace stavel
