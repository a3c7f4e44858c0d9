// The driver's loudness meters: the input as the host gives it, the output as the host gets it
// (part gain, output trim and bypass included), both carried in every snapshot.

#include "reference_meter.h"
#include "shell_fixture.h"

namespace stavel::test {
namespace {

using LoudnessMeters = ShellFixture;

constexpr double bass_hz = 110.0;
constexpr double amplitude = 0.1; // -20 dBFS

// The last snapshot after `seconds` of a steady bass tone on both channels in 512-frame blocks.
Snapshot after_tone(LoudnessMeters& t, double seconds) {
    Snapshot last;
    auto audio = sine(2, uint32_t(seconds * 48000.0), bass_hz, amplitude, 48000.0);
    for (uint32_t at = 0; at + 512 <= audio[0].size(); at += 512) {
        t.run(audio, at, 512);
        t.popped_snapshots(&last);
    }
    return last;
}

TEST_F(LoudnessMeters, SnapshotsCarryInputAndOutputLoudness) {
    // The tone comes in at its own loudness; it goes out as one part levelled to the target
    // (-14 LUFS), then trimmed; bypassed it goes out as it came.
    const auto tone = sine(2, 48000, bass_hz, amplitude, 48000.0);
    const double in_lufs = reference_lufs_48k(tone[0], tone[1], 48000 - 19200, 48000);
    struct Case {
        const char* name;
        float output_db;
        bool bypass;
        double out_lufs;
    } cases[] = {
        {"levelled to the target", 0.0f, false, -14.0},
        {"output trim on top", 6.0f, false, -8.0},
        {"bypassed: the output is the input", 0.0f, true, in_lufs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_param(param_target, -14.0f);
        set_param(param_output, c.output_db);
        set_param(param_bypass, c.bypass ? 1.0f : 0.0f);
        ASSERT_TRUE(activate(48000));
        start();
        const Snapshot s = after_tone(*this, 1.5);
        EXPECT_NEAR(s.momentary_in_lufs, in_lufs, 0.05);
        EXPECT_NEAR(s.momentary_out_lufs, c.out_lufs, 0.3);
    }
}

// The readings go out six times a second: a rising tone changes them on every fifth snapshot
// (each 1600 frames at 48 kHz) and leaves them alone on the four between.
TEST_F(LoudnessMeters, ReadingsComeSixTimesASecond) {
    ASSERT_TRUE(activate(48000));
    start();
    auto audio = sine(2, 48000, bass_hz, amplitude, 48000.0);
    for (uint32_t i = 0; i < 48000; ++i) audio[0][i] = audio[1][i] *= float(i) / 48000.0f; // a fade-in
    std::vector<float> readings;
    for (uint32_t at = 0; at < 48000; at += 1600) {
        run(audio, at, 1600);
        Snapshot s;
        ASSERT_EQ(popped_snapshots(&s), 1);
        readings.push_back(s.momentary_in_lufs);
    }
    for (std::size_t i = 5; i < readings.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 5 == 0) EXPECT_GT(readings[i], readings[i - 1]);
        else EXPECT_EQ(readings[i], readings[i - 1]);
    }
}

// A noise floor under -70 LUFS reads as silence, one steady value, not a new one each time.
TEST_F(LoudnessMeters, UnderTheFloorIsSilence) {
    ASSERT_TRUE(activate(48000));
    start();
    auto hiss = sine(2, 48000, 3000.0, 0.0001, 48000.0); // about -80 LUFS
    Snapshot s;
    for (uint32_t at = 0; at < 48000; at += 1600) {
        run(hiss, at, 1600);
        popped_snapshots(&s);
    }
    EXPECT_EQ(s.momentary_in_lufs, -INFINITY);
}

TEST_F(LoudnessMeters, AResetEmptiesBothMeters) {
    ASSERT_TRUE(activate(48000));
    start();
    after_tone(*this, 0.5);
    plugin_->reset(plugin_);
    std::vector<std::vector<float>> silence(2, std::vector<float>(1600));
    run(silence, 0, 1600);
    Snapshot s;
    ASSERT_EQ(popped_snapshots(&s), 1);
    EXPECT_EQ(s.momentary_in_lufs, -INFINITY);
    EXPECT_EQ(s.momentary_out_lufs, -INFINITY) << "the engine's delayed signal was cleared with it";
}

} // namespace
} // namespace stavel::test
