// What arrives beside the audio: parameter changes at any sample offset, several per block, and
// notes on the event bus at the blocks' edges, applied where they fall, the same as the .clap
// does with the same events; and what the plug-in must pass over.

#include <limits>

#include "block_runner.h"
#include "clap_reference.h"
#include "pinned_host_ids.h"
#include "test_paths.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3Events = Vst3Module;

constexpr uint32_t clip_frames = 48000 * 2;

const std::string midi_notes_state =
    R"({"source":{"string":"midi"},"segment":{"string":"notes"},"output":{"f32":-3.0},"range":{"f32":6.0}})";

// Changes of output, target and amount at odd offsets, several in one block, and Bypass on and
// off again (only the steps of a stepped parameter: 0 and 1).
std::vector<ParamAt> odd_changes() {
    return {{3, output_id, 0.25},    {100, output_id, 0.3},   {101, output_id, 0.7},   {511, target_id, 0.4},
            {513, amount_id, 0.5},   {777, output_id, 0.1},   {778, output_id, 0.9},   {1023, output_id, 0.6},
            {20001, bypass_id, 1.0}, {20002, target_id, 0.8}, {33333, bypass_id, 0.0}, {47999, range_id, 0.2},
            {60000, amount_id, 1.0}};
}

// Notes on the first and the last frame of blocks of 512.
std::vector<NoteAt> notes_at_block_edges() {
    std::vector<NoteAt> notes;
    for (uint32_t block = 0; block < clip_frames / 512; block += 18) {
        const auto key = int16_t(28 + block % 7);
        notes.push_back({block * 512, key, true, 0.9f});
        notes.push_back({block * 512 + 9 * 512 - 1, key, false, 0.0f});
    }
    return notes;
}

void expect_same_audio(const Rendered& vst3, const Rendered& clap) {
    ASSERT_TRUE(vst3.ok);
    ASSERT_TRUE(clap.ok);
    ASSERT_EQ(vst3.out.size(), clap.out.size());
    for (std::size_t c = 0; c < vst3.out.size(); ++c) {
        EXPECT_TRUE(vst3.out[c] == clap.out[c]) << "channel " << c << " differs from the .clap's";
    }
}

// The .clap's framework applies a block's parameter events at the block's start; the VST3 starts
// each change at its own sample by cutting the block there. The same plan for the .clap, with its
// blocks cut at every change, is what the VST3 must sound like.
RenderPlan cut_at_changes(const RenderPlan& plan, uint32_t total) {
    RenderPlan cut = plan;
    cut.blocks.clear();
    uint32_t start = 0;
    for (const uint32_t size : block_sizes(plan, total)) {
        uint32_t piece_start = start;
        for (const ParamAt& change : in_block(plan.params, start, size)) {
            if (change.frame <= piece_start) continue;
            cut.blocks.push_back(change.frame - piece_start);
            piece_start = change.frame;
        }
        cut.blocks.push_back(start + size - piece_start);
        start += size;
    }
    return cut;
}

TEST_F(Vst3Events, ChangesAtOddOffsetsAsTheClapTakesThem) {
    const struct {
        const char* what;
        RenderPlan plan;
    } cases[] = {
        {"48 kHz, blocks of 512", {.params = odd_changes()}},
        {"44.1 kHz, blocks of 1 to 512",
         {.sample_rate = 44100.0, .blocks = {1, 511, 64, 512, 7, 300}, .params = odd_changes()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Audio input = bass_clip(c.plan.sample_rate, clip_frames);
        expect_same_audio(render_vst3(factory(), host_.get(), c.plan, input),
                          render_clap(clap_module_path(), cut_at_changes(c.plan, clip_frames), input));
    }
}

TEST_F(Vst3Events, NotesAtBlockEdgesAsTheClapTakesThem) {
    const RenderPlan plan{.state = state_bytes(midi_notes_state), .notes = notes_at_block_edges()};
    const Audio input = bass_clip(plan.sample_rate, clip_frames);
    expect_same_audio(render_vst3(factory(), host_.get(), plan, input), render_clap(clap_module_path(), plan, input));
}

// Passed over: points that are not numbers, unknown parameters, notes outside MIDI's keys, other
// event buses, other event types. The output is what the same plan makes without them.
void add_what_must_be_ignored(uint32_t, int32 frames, BlockRunner& runner) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    runner.changes().add(output_id, frames / 2, nan);
    runner.changes().add(target_id, 0, inf);
    runner.changes().add(target_id, 1, -inf);
    runner.changes().add(0x7FFFFFFF, 0, 1.0);
    runner.changes().add(12345, frames - 1, 0.0);
    runner.events().add(hosting::note_on_event(0, 128, 1.0f));
    runner.events().add(hosting::note_on_event(1, -1, 1.0f));
    Event other_bus = hosting::note_on_event(2, 40, 1.0f);
    other_bus.busIndex = 1;
    runner.events().add(other_bus);
    Event data{};
    data.type = Event::kDataEvent;
    runner.events().add(data);
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure = {0, 40, 1.0f, -1};
    runner.events().add(pressure);
}

TEST_F(Vst3Events, WhatMustBeIgnoredChangesNothing) {
    const RenderPlan plan{
        .state = state_bytes(midi_notes_state), .notes = bass_notes(48000.0), .params = odd_changes()};
    const Audio input = bass_clip(plan.sample_rate, clip_frames);
    const Rendered with = render_vst3(factory(), host_.get(), plan, input, {.extras = add_what_must_be_ignored});
    const Rendered without = render_vst3(factory(), host_.get(), plan, input);
    ASSERT_TRUE(with.ok && without.ok);
    EXPECT_TRUE(with.out == without.out);
}

// A change in the middle of a block acts from its own sample: the output is that of blocks of one
// frame, where every change falls on a block's first frame. Bypass and output changes after the
// latency, with the output lowered, so that each one shows.
TEST_F(Vst3Events, ChangesActFromTheirOwnSample) {
    const RenderPlan plan{.state = state_bytes(R"({"segment":{"string":"notes"},"output":{"f32":-6.0}})"),
                          .params = {{20001, bypass_id, 1.0}, {33333, bypass_id, 0.0}, {47999, output_id, 0.9}}};
    RenderPlan frame_by_frame = plan;
    frame_by_frame.blocks = {1};
    const Audio input = bass_clip(plan.sample_rate, clip_frames);
    const Rendered blocks = render_vst3(factory(), host_.get(), plan, input);
    const Rendered frames = render_vst3(factory(), host_.get(), frame_by_frame, input);
    ASSERT_TRUE(blocks.ok && frames.ok);
    EXPECT_TRUE(blocks.out == frames.out);
}

// An offset before the block or past its end counts as the block's first or last frame.
TEST_F(Vst3Events, OffsetsOutsideTheBlockAreClampedIntoIt) {
    const RenderPlan plan{.state = state_bytes(midi_notes_state)};
    const Audio input = bass_clip(plan.sample_rate, clip_frames);
    const auto notes_and_changes = [](int32 first, int32 last) {
        return [first, last](uint32_t start, int32 frames, BlockRunner& runner) {
            if (start % (16 * 512) != 0) return;
            runner.events().add(hosting::note_on_event(first < 0 ? first : 0, 33, 1.0f));
            runner.changes().add(output_id, first < 0 ? first : 0, 0.2);
            runner.changes().add(output_id, last > 0 ? frames - 1 + last : frames - 1, 0.8);
        };
    };
    const Rendered inside = render_vst3(factory(), host_.get(), plan, input, {.extras = notes_and_changes(0, 0)});
    const Rendered outside = render_vst3(factory(), host_.get(), plan, input, {.extras = notes_and_changes(-7, 50)});
    ASSERT_TRUE(inside.ok && outside.ok);
    EXPECT_TRUE(inside.out == outside.out);
}

} // namespace
} // namespace stavel::test
