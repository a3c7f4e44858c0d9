// One instance under the three threads a host gives it, all at once: the audio thread processes
// blocks with notes, automation and transports; the editor thread drains snapshots, presses
// LEARN, edits parameters and reads them back as the editor does; the main thread saves and loads
// states and answers the host's queries. Between runs the host stops the audio thread and
// re-activates at another rate. Meant to run under ThreadSanitizer; without it, it still checks
// that every thread made progress and the audio stayed clean.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "abi/gui.h"
#include "abi/small_extensions.h"
#include "host_input.h"
#include "in_process_instance.h"
#include "model/settings_view.h"
#include "pinned_host_ids.h"

namespace stavel::test {
namespace {

using namespace std::chrono_literals;

struct Progress {
    std::atomic<uint64_t> blocks{0}, bad_samples{0};
    std::atomic<uint64_t> snapshots{0}, learn_presses{0}, edits{0}, learn_armed_seen{0};
    std::atomic<uint64_t> saves{0}, loads{0}, queries{0};
};

// The audio thread: blocks of random sizes with events, until told to stop.
void audio_thread(InProcessInstance& inst, const std::atomic<bool>& stop, Progress& progress, uint32_t seed) {
    std::vector<HostParam> params;
    const clap::PluginParams* p = inst.params();
    for (uint32_t i = 0; i < p->count(inst.plugin()); ++i) {
        clap::ParamInfo info{};
        p->get_info(inst.plugin(), i, &info);
        params.push_back({info.id, info.flags & clap::param_is_stepped ? uint32_t(info.max_value) : 0u});
    }
    RandomEvents random(seed, params);
    EventBuilder builder;
    clapfw::hosting::InputEventList events;
    ProcessSlot slot(2, 2048);
    SignalSource left(Signal::Square, seed), right(Signal::Noise, seed + 1);
    inst.plugin()->start_processing(inst.plugin());
    while (!stop.load(std::memory_order_relaxed)) {
        const uint32_t frames = 1 + uint32_t(random.rng()() % 2048);
        left.fill(slot.channel(0), frames, 0);
        right.fill(slot.channel(1), frames, 1);
        for (uint32_t i = 0; i < frames; ++i) slot.channel(1)[i] *= 0.1f;
        random.fill(builder, frames, true);
        builder.build(events);
        inst.plugin()->process(inst.plugin(),
                               slot.prepare(frames, events.clap_events(), random.block_transport(frames)));
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < frames; ++i) progress.bad_samples += !std::isfinite(slot.channel(c)[i]);
        ++progress.blocks;
        if (progress.blocks % 64 == 0) inst.plugin()->reset(inst.plugin());
    }
    inst.plugin()->stop_processing(inst.plugin());
}

// The editor thread: what an editor frame does to the shared objects, every few milliseconds.
void editor_thread(InProcessInstance& inst, const std::atomic<bool>& stop, Progress& progress) {
    stavel::Snapshot snapshot;
    std::mt19937 rng(17);
    const auto& params = inst.leveller().plugin_params();
    auto& window = *params->window();
    while (!stop.load(std::memory_order_relaxed)) {
        if (auto request = window.take_request()) window.set_size(*request);
        while (inst.bridge().snapshot_ring.pop(snapshot)) {
            ++progress.snapshots;
            progress.learn_armed_seen += snapshot.learn_armed;
        }
        const stavel::Settings view = stavel::settings_from(*params);
        (void)view;
        if (rng() % 4 == 0) {
            inst.bridge().learn_request.store(true, std::memory_order_release);
            ++progress.learn_presses;
        }
        const uint32_t index = 3 + uint32_t(rng() % 6); // a float parameter
        inst.instance().queue_edit({clapfw::EditStep::Begin, index, 0.0f});
        inst.instance().queue_edit({clapfw::EditStep::Set, index, float(rng() % 1000) / 1000.0f});
        inst.instance().queue_edit({clapfw::EditStep::End, index, 0.0f});
        ++progress.edits;
        if (rng() % 16 == 0) window.request_size({900 + uint32_t(rng() % 400), 620 + uint32_t(rng() % 300)});
        std::this_thread::sleep_for(2ms);
    }
}

// The main thread, while the other two run: saves, loads and the host's queries.
void main_thread_work(InProcessInstance& inst, std::chrono::milliseconds duration, Progress& progress) {
    const auto end = std::chrono::steady_clock::now() + duration;
    std::vector<uint8_t> state;
    const auto* latency = inst.extension<clap::PluginLatency>(clap::ext_latency);
    const auto* tail = inst.extension<clap::PluginTail>(clap::ext_tail);
    const auto* gui = inst.extension<clap::PluginGui>(clap::ext_gui);
    const clap::PluginParams* params = inst.params();
    std::mt19937 rng(23);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(inst.save(state));
        ++progress.saves;
        if (rng() % 3 == 0) {
            // Re-initialises the engine under the instance lock while blocks keep coming.
            EXPECT_TRUE(inst.load(state));
            ++progress.loads;
        }
        double value = 0.0;
        char text[64];
        params->get_value(inst.plugin(), source_id, &value);
        params->value_to_text(inst.plugin(), source_id, value, text, sizeof(text));
        latency->get(inst.plugin());
        tail->get(inst.plugin());
        uint32_t w = 0, h = 0;
        gui->get_size(inst.plugin(), &w, &h);
        ++progress.queries;
        std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 800));
    }
}

TEST(ThreeThreads, AudioEditorAndMainThreadsShareOneInstance) {
    InProcessInstance inst({}, windowless_editor_definition());
    Progress progress;
    std::atomic<bool> editor_stop{false};
    std::thread editor(editor_thread, std::ref(inst), std::cref(editor_stop), std::ref(progress));

    const double rates[] = {48000.0, 44100.0, 96000.0};
    for (uint32_t run = 0; run < 3; ++run) {
        ASSERT_TRUE(inst.plugin()->activate(inst.plugin(), rates[run], 1, 2048));
        std::atomic<bool> audio_stop{false};
        std::thread audio(audio_thread, std::ref(inst), std::cref(audio_stop), std::ref(progress), run + 1);
        main_thread_work(inst, 400ms, progress);
        audio_stop = true;
        audio.join();
        inst.plugin()->deactivate(inst.plugin());
    }
    editor_stop = true;
    editor.join();

    EXPECT_EQ(progress.bad_samples.load(), 0u);
    EXPECT_GT(progress.blocks.load(), 0u);
    EXPECT_GT(progress.snapshots.load(), 0u);
    EXPECT_GT(progress.learn_presses.load(), 0u);
    EXPECT_GT(progress.edits.load(), 0u);
    EXPECT_GT(progress.saves.load(), 0u);
    EXPECT_GT(progress.loads.load(), 0u);
    EXPECT_GT(progress.queries.load(), 0u);
}

} // namespace
} // namespace stavel::test
