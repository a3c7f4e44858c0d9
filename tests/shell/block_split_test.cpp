// The framework's block loop: blocks end at transport events inside them; other events are
// applied before the sub-block they fall in.

#include <gtest/gtest.h>

#include <vector>

#include "framework/plugin_instance.h"
#include "hosting/host.h"

namespace stavel::test {
namespace {

// The hooks add one entry per process call, so the number of entries is the number of sub-blocks
// made from a host block.
struct SeenBlock {
    uint32_t frames;
    double tempo; // 0 without transport
    std::vector<uint32_t> note_times;
    float param_value;
};

class RecordingHooks final : public clapfw::PluginHooks {
public:
    RecordingHooks() {
        clapfw::ParamDescription desc;
        desc.id = "level";
        desc.name = "Level";
        params_.add(desc);
    }
    clapfw::ParamSet& params() override { return params_; }
    clapfw::InitResult initialize(const clapfw::AudioSetup&, std::optional<uint32_t>& latency) override {
        latency = 10;
        return clapfw::InitResult::done();
    }
    void reset() override {}
    int32_t process(clapfw::ProcessBlock& block) override {
        // The value is read while the sub-block is being processed, so it shows which automation
        // had been applied by then.
        SeenBlock seen{block.frames, block.transport ? block.transport->tempo : 0.0, {}, params_.at(0).value()};
        // Draining the queue keeps each note's time as the hooks see it, counted from the start of
        // the sub-block and not of the host's block.
        clapfw::NoteMessage note;
        while (block.notes.next(note)) seen.note_times.push_back(note.time);
        blocks.push_back(seen);
        return clap::process_continue;
    }
    std::vector<SeenBlock> blocks;

private:
    clapfw::ParamSet params_;
};

const clap::PluginDescriptor descriptor{
    clap::version_1_2_2, "test.recorder", "Recorder", "", "", nullptr, nullptr, "1", "", nullptr};

TEST(BlockSplit, TransportInsideABlockSplitsIt) {
    clapfw::PluginDefinition definition{
        &descriptor, {{0, "Stereo", 2, "stereo"}}, "Notes", [] { return std::make_unique<RecordingHooks>(); }, {}};
    clapfw::hosting::Host host;
    auto* instance = new clapfw::PluginInstance(definition, host.clap_host());
    const clap::Plugin* plugin = instance->clap_plugin();
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));
    // The cast holds because the definition's factory above creates nothing but RecordingHooks.
    auto& hooks = static_cast<RecordingHooks&>(instance->hooks());
    // Parameter events address a parameter by its host id, not by its index or its "level" string.
    const uint32_t level = instance->params().at(0).host_id();

    std::vector<std::vector<float>> audio(2, std::vector<float>(512));
    clapfw::hosting::InputEventList events;
    // CLAP wants events sorted by time. The transport at 200 is the only one that splits: the
    // events at 5 and 150 belong before it, those at 205 and 300 after it.
    events.add(clapfw::hosting::note_event(clap::event_note_on, 5, 40));
    events.add(clapfw::hosting::param_value_event(150, level, 0.25));
    events.add(clapfw::hosting::transport_event(200, 90.0, true, 4.0));
    events.add(clapfw::hosting::note_event(clap::event_note_off, 205, 40));
    events.add(clapfw::hosting::param_value_event(300, level, 0.75));
    const auto block_transport = clapfw::hosting::transport_event(0, 120.0, true, 0.0);
    std::vector<float*> pointers{audio[0].data(), audio[1].data()};
    clap::AudioBuffer buffer{pointers.data(), nullptr, 2, 0, 0};
    clapfw::hosting::OutputEventList out;
    clap::Process p{};
    p.frames_count = 512;
    p.transport = &block_transport;
    // Input and output share one buffer, so the block is processed in place.
    p.audio_inputs = p.audio_outputs = &buffer;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = events.clap_events();
    p.out_events = out.clap_events();
    EXPECT_EQ(plugin->process(plugin, &p), clap::process_continue);

    // One cut at frame 200 turns 512 frames into 200 + 312. The parameter events at 150 and 300
    // must not cut.
    ASSERT_EQ(hooks.blocks.size(), 2u);
    EXPECT_EQ(hooks.blocks[0].frames, 200u);
    EXPECT_EQ(hooks.blocks[0].tempo, 120.0);
    EXPECT_EQ(hooks.blocks[0].note_times, std::vector<uint32_t>{5});
    // The event at 150 lies inside frames 0 to 199, so its value already holds for the whole first
    // sub-block, from frame 0 on.
    EXPECT_EQ(hooks.blocks[0].param_value, 0.25f);
    EXPECT_EQ(hooks.blocks[1].frames, 312u);
    EXPECT_EQ(hooks.blocks[1].tempo, 90.0);
    EXPECT_EQ(hooks.blocks[1].note_times, std::vector<uint32_t>{5}); // 205 - 200
    EXPECT_EQ(hooks.blocks[1].param_value, 0.75f);

    // A transport at frame 0 replaces the block's transport without a split.
    hooks.blocks.clear();
    // The process struct still points at this list and at the 120 BPM block transport, so the
    // second call needs no new setup, and a tempo of 100 can only come from the event.
    events.clear();
    events.add(clapfw::hosting::transport_event(0, 100.0, false, 0.0));
    EXPECT_EQ(plugin->process(plugin, &p), clap::process_continue);
    ASSERT_EQ(hooks.blocks.size(), 1u);
    EXPECT_EQ(hooks.blocks[0].tempo, 100.0);

    // CLAP requires this order: processing stops before deactivation, and deactivation comes
    // before destroy, after which neither the instance nor its hooks may be used.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

} // namespace
} // namespace stavel::test
