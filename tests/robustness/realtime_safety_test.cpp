// The audio thread allocates nothing, frees nothing and takes no lock after activation: every heap
// and pthread lock entry point of this binary is counted while the audio thread is inside a
// plug-in call (start processing, process, reset, flush), in every way parts are found, while an
// editor thread drains snapshots, presses LEARN and edits parameters and the main thread saves
// and loads states.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "counting_allocator.h"
#include "host_input.h"
#include "in_process_instance.h"
#include "pinned_host_ids.h"

namespace stavel::test {
namespace {

TEST(RealtimeSafety, CountingIsInForce) {
    rt_count::marked().clear();
    {
        rt_count::MarkThread mark;
        void* (*volatile allocate)(std::size_t) = std::malloc;
        void* p = allocate(24);
        std::free(p);
        int* q = static_cast<int*>(::operator new(sizeof(int)));
        ::operator delete(q);
        std::vector<int> v(100);
        std::mutex m;
        m.lock();
        m.unlock();
    }
    EXPECT_GE(rt_count::marked().allocations.load(), 3u);
    EXPECT_GE(rt_count::marked().frees.load(), 3u);
    EXPECT_GE(rt_count::marked().locks.load(), 1u);
    rt_count::marked().clear();
    std::vector<int> unmarked(100);
    EXPECT_EQ(rt_count::marked().allocations.load(), 0u);
}

// The three ways parts are found, as "Note source" and "Parts from" select them.
struct Mode {
    const char* name;
    double source;  // 0 audio, 1 MIDI
    double segment; // 0 notes, 1 grid
};

void run_mode(const Mode& mode) {
    SCOPED_TRACE(mode.name);
    InProcessInstance inst;
    {
        EventBuilder b;
        b.add(clapfw::hosting::param_value_event(0, source_id, mode.source));
        b.add(clapfw::hosting::param_value_event(0, segment_id, mode.segment));
        clapfw::hosting::InputEventList list;
        b.build(list);
        inst.params()->flush(inst.plugin(), list.clap_events(), nullptr);
    }
    const uint64_t before_activation = rt_count::all_allocations().load();
    ASSERT_TRUE(inst.plugin()->activate(inst.plugin(), 48000.0, 1, 1024));
    ASSERT_GT(rt_count::all_allocations().load(), before_activation); // activation builds the engine

    // Every block's input prepared up front: the audio thread only hands them over.
    constexpr int block_count = 48000 * 3 / 300;
    std::vector<clapfw::hosting::InputEventList> events(block_count);
    std::vector<uint32_t> sizes(block_count);
    std::vector<clap::TransportEvent> transports(block_count);
    std::vector<HostParam> params;
    const clap::PluginParams* p = inst.params();
    for (uint32_t i = 0; i < p->count(inst.plugin()); ++i) {
        clap::ParamInfo info{};
        p->get_info(inst.plugin(), i, &info);
        if (info.id != source_id && info.id != segment_id)
            params.push_back({info.id, info.flags & clap::param_is_stepped ? uint32_t(info.max_value) : 0u});
    }
    RandomEvents random(7, params);
    std::mt19937 rng(3);
    int key = 40;
    for (int n = 0; n < block_count; ++n) {
        sizes[std::size_t(n)] = 1 + uint32_t(rng() % 600);
        EventBuilder b;
        const uint32_t frames = sizes[std::size_t(n)];
        if (n % 40 == 0) { // a note about every 0.25 s, as CLAP notes and as MIDI
            b.add(clapfw::hosting::note_event(clap::event_note_off, 0, int16_t(key)));
            key = 30 + int(rng() % 20);
            b.add(clapfw::hosting::note_event(clap::event_note_on, frames / 2, int16_t(key), 0.9));
            b.add(clapfw::hosting::midi_event(frames - 1, 0x90, uint8_t(key + 12), 100));
            b.add(clapfw::hosting::midi_event(frames - 1, 0x80, uint8_t(key + 12), 0));
        }
        if (n % 5 == 0) b.add(random.param_value(uint32_t(rng() % frames)));
        if (n % 7 == 0) b.add(random.param_mod(uint32_t(rng() % frames)));
        if (n % 11 == 0) b.add(clapfw::hosting::transport_event(frames / 3, 100.0 + n % 50, n % 3 != 0, n * 0.05));
        b.build(events[std::size_t(n)]);
        transports[std::size_t(n)] = clapfw::hosting::transport_event(0, 120.0, n % 200 < 150, n * 0.0125);
    }
    ProcessSlot slot(2, 1024);
    std::vector<float> bass(48000);
    for (std::size_t i = 0; i < bass.size(); ++i) bass[i] = (i / 300) % 2 ? -0.4f : 0.4f; // 80 Hz square

    rt_count::marked().clear();
    std::atomic<bool> audio_done{false};
    std::atomic<uint64_t> snapshots{0}, learn_presses{0}, saves{0}, loads{0};
    std::atomic<int> blocks_done{0};

    std::thread audio([&] {
        inst.host().in_audio_thread = true;
        {
            rt_count::MarkThread mark;
            inst.plugin()->start_processing(inst.plugin());
        }
        uint64_t t = 0;
        for (int n = 0; n < block_count; ++n) {
            const uint32_t frames = sizes[std::size_t(n)];
            for (uint32_t i = 0; i < frames; ++i, ++t) {
                slot.channel(0)[i] = bass[t % bass.size()];
                slot.channel(1)[i] = -bass[t % bass.size()];
            }
            const clap::Process* process = slot.prepare(frames, events[std::size_t(n)].clap_events(),
                                                        n % 13 == 0 ? nullptr : &transports[std::size_t(n)]);
            {
                rt_count::MarkThread mark;
                inst.plugin()->process(inst.plugin(), process);
                if (n % 97 == 96) inst.plugin()->reset(inst.plugin());
                if (n % 151 == 150) {
                    // A flush between processing runs comes on the audio thread as well.
                    inst.plugin()->stop_processing(inst.plugin());
                    inst.params()->flush(inst.plugin(), events[std::size_t(n)].clap_events(), nullptr);
                    inst.plugin()->start_processing(inst.plugin());
                }
            }
            blocks_done.store(n + 1, std::memory_order_relaxed);
            // Paced like a host with a small buffer, so that saves, loads and editor frames fall
            // between and during the blocks.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        {
            rt_count::MarkThread mark;
            inst.plugin()->stop_processing(inst.plugin());
        }
        inst.host().in_audio_thread = false;
        audio_done = true;
    });

    std::thread editor([&] {
        stavel::Snapshot snapshot;
        std::mt19937 editor_rng(5);
        while (!audio_done) {
            while (inst.bridge().snapshot_ring.pop(snapshot)) ++snapshots;
            if (editor_rng() % 8 == 0) {
                inst.bridge().learn_request.store(true, std::memory_order_release);
                ++learn_presses;
            }
            const uint32_t index = 3 + uint32_t(editor_rng() % 7); // the float parameters and bypass
            inst.instance().queue_edit({clapfw::EditStep::Begin, index, 0.0f});
            inst.instance().queue_edit({clapfw::EditStep::Set, index, float(editor_rng() % 1000) / 1000.0f});
            inst.instance().queue_edit({clapfw::EditStep::End, index, 0.0f});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::vector<uint8_t> state;
    while (!audio_done) {
        if (!inst.save(state)) {
            ADD_FAILURE() << "save failed";
            break;
        }
        ++saves;
        if (saves % 16 == 0) {
            EXPECT_TRUE(inst.load(state)); // re-initialises under the instance lock
            ++loads;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    audio.join();
    editor.join();

    EXPECT_EQ(rt_count::marked().allocations.load(), 0u);
    EXPECT_EQ(rt_count::marked().frees.load(), 0u);
    EXPECT_EQ(rt_count::marked().locks.load(), 0u);
    EXPECT_EQ(blocks_done.load(), block_count);
    EXPECT_GT(snapshots.load(), 0u);
    EXPECT_GT(saves.load(), 0u);
    EXPECT_GT(loads.load(), 0u);
    EXPECT_GT(learn_presses.load(), 0u);
    inst.plugin()->deactivate(inst.plugin());
}

TEST(RealtimeSafety, NoAllocationOrLockOnTheAudioThreadInAnyMode) {
    for (const Mode& mode : {Mode{"notes from audio", 0, 0}, Mode{"notes from MIDI", 1, 0}, Mode{"grid", 0, 1}})
        run_mode(mode);
}

// A state that announces more than it holds is read as it arrives: no allocation near the
// announced size is ever made.
TEST(RealtimeSafety, AnnouncedStateLengthIsNeverAllocated) {
    InProcessInstance inst;
    for (const uint64_t announced : {uint64_t(16) << 20, uint64_t(1) << 40, UINT64_MAX}) {
        std::vector<uint8_t> bytes(8 + 100, '{');
        for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(announced >> (8 * i));
        rt_count::marked().clear();
        bool loaded = true;
        {
            rt_count::MarkThread mark;
            loaded = inst.load(bytes);
        }
        EXPECT_FALSE(loaded);
        EXPECT_LT(rt_count::marked().largest.load(), 64u * 1024u) << announced;
    }
}

} // namespace
} // namespace stavel::test
