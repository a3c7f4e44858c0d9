// The buses as hosts list and arrange them: one stereo (or mono) audio bus each way and one event
// input; everything out of range refused, and arrangements accepted only in pairs the plug-in has.

#include <utility>

#include "hosting/utf16.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3Buses = Vst3Plugin;

// The arguments that getBusInfo and activateBus share, with `what` as the label a failure is
// reported under. Type and direction are plain integers here, so a row can also hold values that
// name no type or direction, such as -1.
struct BusAddress {
    const char* what;
    MediaType type;
    BusDirection direction;
    int32 index;
};

TEST_F(Vst3Buses, CountsPerTypeAndDirection) {
    EXPECT_EQ(component().getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component().getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component().getBusCount(kEvent, kInput), 1);
    // With no event output, index 0 is already out of range on that side, which
    // AddressesOutOfRangeAreRefused relies on.
    EXPECT_EQ(component().getBusCount(kEvent, kOutput), 0);
}

TEST_F(Vst3Buses, InfoOfEachBus) {
    const struct {
        BusAddress bus;
        const char* name;
        // For an event bus this count is the number of MIDI channels, hence 16 for the notes
        // against 2 for stereo audio.
        int32 channels;
    } cases[] = {
        {{"audio in", kAudio, kInput, 0}, "Input", 2},
        {{"audio out", kAudio, kOutput, 0}, "Output", 2},
        {{"notes in", kEvent, kInput, 0}, "Note Input", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bus.what);
        BusInfo info{};
        // ASSERT rather than EXPECT, since the checks below read what this call wrote into `info`.
        ASSERT_EQ(component().getBusInfo(c.bus.type, c.bus.direction, c.bus.index, info), kResultOk);
        EXPECT_EQ(info.mediaType, c.bus.type);
        EXPECT_EQ(info.direction, c.bus.direction);
        EXPECT_EQ(info.channelCount, c.channels);
        EXPECT_EQ(hosting::utf8_of_field(info.name), c.name);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, uint32(BusInfo::kDefaultActive));
        // Off first and then on, so each bus ends as active as its default flag says it starts.
        EXPECT_EQ(component().activateBus(c.bus.type, c.bus.direction, c.bus.index, false), kResultOk);
        EXPECT_EQ(component().activateBus(c.bus.type, c.bus.direction, c.bus.index, true), kResultOk);
    }
}

// Each direction has at most one bus of a type, so -1 and 1 are the nearest indexes on either side
// of the only valid one. The last rows keep index 0 and spoil the type or direction instead, so a
// check of the index alone would not pass.
TEST_F(Vst3Buses, AddressesOutOfRangeAreRefused) {
    const BusAddress cases[] = {
        {"audio in -1", kAudio, kInput, -1},
        {"audio in 1", kAudio, kInput, 1},
        {"audio out -1", kAudio, kOutput, -1},
        {"audio out 1", kAudio, kOutput, 1},
        {"notes in -1", kEvent, kInput, -1},
        {"notes in 1", kEvent, kInput, 1},
        {"notes out 0: there is none", kEvent, kOutput, 0},
        {"media type -1", -1, kInput, 0},
        {"media type 2", kNumMediaTypes, kInput, 0},
        {"direction -1", kAudio, -1, 0},
        {"direction 2", kAudio, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BusInfo info{};
        EXPECT_EQ(component().getBusInfo(c.type, c.direction, c.index, info), kInvalidArgument);
        EXPECT_EQ(component().activateBus(c.type, c.direction, c.index, true), kInvalidArgument);
    }
}

// The arrangement in force on both sides, and the channel counts the bus infos give.
void expect_arrangement(IComponent& component, IAudioProcessor& processor, SpeakerArrangement expected,
                        int32 channels) {
    for (const BusDirection direction : {kInput, kOutput}) {
        SCOPED_TRACE(direction == kInput ? "input" : "output");
        // Starts with all bits set, which is none of the arrangements expected here, so a call
        // that reports success without writing anything fails the comparison below.
        SpeakerArrangement arrangement = ~SpeakerArrangement(0);
        EXPECT_EQ(processor.getBusArrangement(direction, 0, arrangement), kResultOk);
        EXPECT_EQ(arrangement, expected);
        BusInfo info{};
        // A failure here returns from this helper only; the calling test goes on with its next
        // step.
        ASSERT_EQ(component.getBusInfo(kAudio, direction, 0, info), kResultOk);
        EXPECT_EQ(info.channelCount, channels);
    }
}

TEST_F(Vst3Buses, StereoAndMonoPairsAreAccepted) {
    // Checked before any setBusArrangements call, so this is the default a new instance starts
    // with.
    expect_arrangement(component(), processor(), SpeakerArr::kStereo, 2);
    const struct {
        const char* what;
        SpeakerArrangement arrangement;
        int32 channels;
    } cases[] = {
        {"mono", SpeakerArr::kMono, 1},
        {"stereo", SpeakerArr::kStereo, 2},
        {"mono again", SpeakerArr::kMono, 1},
    };
    // All rows run on the same instance, so each one is a real change: stereo to mono, back to
    // stereo, and to mono again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // setBusArrangements takes pointers to non-const values, so the const row is copied into
        // locals.
        SpeakerArrangement in = c.arrangement, out = c.arrangement;
        EXPECT_EQ(processor().setBusArrangements(&in, 1, &out, 1), kResultOk);
        expect_arrangement(component(), processor(), c.arrangement, c.channels);
    }
}

TEST_F(Vst3Buses, OtherArrangementsAreRefusedAndChangeNothing) {
    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;
    // 0x3F has six bits set, one per speaker. `both` holds two valid stereo entries, so in the
    // rows that use it only the bus count is wrong.
    SpeakerArrangement surround = 0x3F, both[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    // `left_only` is a single speaker as mono is, but a different one: a plug-in that only counted
    // speakers would wrongly accept it.
    SpeakerArrangement empty = SpeakerArr::kEmpty, left_only = 0x1;
    const struct {
        const char* what;
        SpeakerArrangement* inputs;
        int32 num_ins;
        SpeakerArrangement* outputs;
        int32 num_outs;
    } cases[] = {
        {"stereo in, mono out", &stereo, 1, &mono, 1}, {"mono in, stereo out", &mono, 1, &stereo, 1},
        {"no buses", &stereo, 0, &stereo, 0},          {"two inputs", both, 2, &stereo, 1},
        {"two outputs", &stereo, 1, both, 2},          {"null inputs", nullptr, 1, &stereo, 1},
        {"null outputs", &stereo, 1, nullptr, 1},      {"six speakers", &surround, 1, &surround, 1},
        {"no speakers", &empty, 1, &empty, 1},         {"one left speaker", &left_only, 1, &left_only, 1},
        {"a negative count", &stereo, -1, &stereo, 1},
    };
    // Mono in force first, so that a refusal falling back to the default would show.
    ASSERT_EQ(processor().setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every refusal is kResultFalse, null pointers and negative counts included, unlike the
        // kInvalidArgument that a bad bus address gets.
        EXPECT_EQ(processor().setBusArrangements(c.inputs, c.num_ins, c.outputs, c.num_outs), kResultFalse);
        expect_arrangement(component(), processor(), SpeakerArr::kMono, 1);
    }
}

TEST_F(Vst3Buses, WhileActiveOnlyTheArrangementInForceIsAccepted) {
    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;
    // The instance is set up before it is activated and no arrangement is chosen, so the default
    // stereo is in force below.
    ASSERT_EQ(setup(), kResultOk);
    ASSERT_EQ(component().setActive(true), kResultOk);
    EXPECT_EQ(processor().setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    // Mono is a pair the plug-in has, so only being active can be the reason for this refusal; the
    // same call succeeds once setActive(false) has run.
    EXPECT_EQ(processor().setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    expect_arrangement(component(), processor(), SpeakerArr::kStereo, 2);
    ASSERT_EQ(component().setActive(false), kResultOk);
    EXPECT_EQ(processor().setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    expect_arrangement(component(), processor(), SpeakerArr::kMono, 1);
}

TEST_F(Vst3Buses, ArrangementOfABusThatIsNotThere) {
    const std::pair<BusDirection, int32> cases[] = {{kInput, 1}, {kInput, -1}, {kOutput, 1}, {kOutput, -1}};
    for (const auto& [direction, index] : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << direction << " index " << index);
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(processor().getBusArrangement(direction, index, arrangement), kInvalidArgument);
    }
}

} // namespace
} // namespace stavel::test
