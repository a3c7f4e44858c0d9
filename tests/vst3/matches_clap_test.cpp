// The VST3 against the .clap, driven the same way (same state, blocks and notes; no transport
// for the .clap and no process context for the VST3): the same audio bit for bit, and saved
// states that move between the two both ways byte for byte.

#include "audio_checks.h"
#include "block_runner.h"
#include "clap_reference.h"
#include "pinned_host_ids.h"
#include "test_paths.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3MatchesClap = Vst3Module;

// The clip grows with the sample rate: at 96 kHz it is 96000 * 4 = 384000 frames.
constexpr uint32_t clip_seconds = 4;

struct AudioCase {
    const char* what;
    RenderPlan plan;
    // Kept beside the plan because only the VST3 render gets it. The .clap renders the same plan
    // without it, so the in-place result is compared with the .clap's ordinary one.
    bool in_place = false;
};

TEST_F(Vst3MatchesClap, TheSameAudioBitForBit) {
    const std::string found_notes = R"({"segment":{"string":"notes"},"target":{"f32":-18.0},"from":{"f32":80.0}})";
    const std::string midi_notes =
        R"({"source":{"string":"midi"},"segment":{"string":"notes"},"output":{"f32":-3.0},"range":{"f32":6.0}})";
    // The last case mixes block sizes on purpose: 6000 is more than the 4096 it declares as
    // block_frames, and 0 is a call without frames.
    const AudioCase cases[] = {
        {"defaults: grid parts, running free", {}},
        {"parts at notes found in the audio", {.state = state_bytes(found_notes)}},
        {"parts at MIDI notes from the event bus", {.state = state_bytes(midi_notes), .notes = bass_notes(48000.0)}},
        {"in place", {.state = state_bytes(found_notes)}, true},
        {"mono", {.state = state_bytes(midi_notes), .channels = 1, .notes = bass_notes(48000.0)}},
        {"96 kHz in blocks of every size up to 4096 and past it",
         {.state = state_bytes(found_notes),
          .sample_rate = 96000.0,
          .block_frames = 4096,
          .blocks = {4096, 1, 333, 4095, 6000, 0, 17}}},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Audio input = bass_clip(c.plan.sample_rate, uint32_t(c.plan.sample_rate) * clip_seconds, c.plan.channels);
        const Rendered clap = render_clap(clap_module_path(), c.plan, input);
        const Rendered vst3 = render_vst3(factory(), host_.get(), c.plan, input, {.in_place = c.in_place});
        EXPECT_TRUE(clap.ok);
        EXPECT_TRUE(vst3.ok);
        // The checks above are EXPECTs so that one failed render does not end the test. Its output
        // must not be compared, so the loop goes on to the next case.
        if (!clap.ok || !vst3.ok) continue;
        // Rules out two modules that agree only because both report no latency.
        EXPECT_GT(clap.latency, 0u);
        EXPECT_EQ(vst3.latency, clap.latency);
        for (int ch = 0; ch < c.plan.channels; ++ch) {
            // Whole vectors are compared, so a different length fails as well. EXPECT_TRUE keeps a
            // mismatch to the channel's number instead of printing samples.
            EXPECT_TRUE(vst3.out[std::size_t(ch)] == clap.out[std::size_t(ch)]) << "channel " << ch;
        }
        const auto frames = uint32_t(input[0].size());
        // Two modules that did nothing would agree too. This asks that the .clap's output is not
        // just its input, delayed by the latency; the check starts at the latency, before which no
        // delayed input can have arrived.
        EXPECT_FALSE(passes_input_through(clap.out, input, clap.latency, clap.latency, frames)) << "levelled";
    }
}

TEST_F(Vst3MatchesClap, StatesMoveBothWaysByteForByte) {
    ClapReference clap(clap_module_path());
    ASSERT_TRUE(clap.ok()) << clap.error();
    ASSERT_TRUE(clap.load(state_bytes(R"({"bypass":{"bool":true},"grid":{"string":"1-8"},"target":{"f32":-20.0}})")));
    const std::optional<std::vector<uint8_t>> from_clap = clap.save();
    ASSERT_TRUE(from_clap);

    const auto vst3 = new_instance();
    ASSERT_TRUE(vst3->ok());
    auto in = make_host_object<hosting::MemoryStream>(*from_clap);
    ASSERT_EQ(vst3->component().setState(in.get()), kResultOk);
    // A fresh stream, so its bytes are only what getState wrote and not what setState was given.
    auto out = make_host_object<hosting::MemoryStream>();
    ASSERT_EQ(vst3->component().getState(out.get()), kResultOk);
    EXPECT_EQ(out->bytes(), *from_clap) << ".clap to VST3";

    // Bypass was on in the state from the .clap. Turning it off makes the second state differ from
    // what the .clap already holds, so a load that changed nothing could not pass the last check.
    ASSERT_EQ(vst3->controller().setParamNormalized(bypass_id, 0.0), kResultOk);
    auto edited = make_host_object<hosting::MemoryStream>();
    ASSERT_EQ(vst3->component().getState(edited.get()), kResultOk);
    ASSERT_TRUE(clap.load(edited->bytes()));
    // save() returns an optional, and an empty one never equals the bytes, so a failed save fails
    // here too.
    EXPECT_EQ(clap.save(), edited->bytes()) << "VST3 to .clap";
}

} // namespace
} // namespace stavel::test
