// The momentary loudness meter against the plain reference meter: K-weighting, the 400 ms
// window in 10 ms steps, channels summed, and how it treats silence, offsets and bad samples.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/momentary_loudness.h"
#include "reference_meter.h"

namespace stavel::test {
namespace {

constexpr double rate = 48000.0;
constexpr uint32_t block = 480;    // 10 ms
constexpr uint32_t window = 19200; // 400 ms

std::vector<float> tone(uint32_t frames, double hz, double amplitude) {
    std::vector<float> x(frames);
    for (uint32_t i = 0; i < frames; ++i) x[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return x;
}

// The meter fed `left` (and `right`, unless empty) in pieces of `piece` frames.
MomentaryLoudness fed(const std::vector<float>& left, const std::vector<float>& right, uint32_t piece = 64) {
    MomentaryLoudness meter(static_cast<float>(rate));
    for (uint32_t at = 0; at < left.size(); at += piece) {
        const uint32_t n = std::min<uint32_t>(piece, uint32_t(left.size()) - at);
        meter.add(left.data() + at, right.empty() ? nullptr : right.data() + at, n);
    }
    return meter;
}

struct ReferenceCase {
    const char* name;
    double hz;
    double amplitude;
    bool stereo;
    uint32_t frames; // a whole number of 10 ms blocks
};

TEST(MomentaryLoudness, MatchesTheReferenceOverTheLast400Ms) {
    const ReferenceCase cases[] = {
        {"full-scale 997 Hz in both channels reads 0 LUFS", 997.0, 1.0, true, 48000},
        {"the same in one channel reads 3 dB less", 997.0, 1.0, false, 48000},
        {"a quiet low E, which K-weighting lowers", 41.2, 0.05, true, 96000},
        {"a bass note on its way up", 82.4, 0.3, false, 57600},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> left = tone(c.frames, c.hz, c.amplitude);
        const std::vector<float> right = c.stereo ? left : std::vector<float>{};
        const MomentaryLoudness meter = fed(left, right);
        EXPECT_NEAR(meter.lufs(), reference_lufs_48k(left, right, c.frames - window, c.frames), 0.01);
    }
    EXPECT_NEAR(fed(tone(48000, 997.0, 1.0), tone(48000, 997.0, 1.0)).lufs(), 0.0, 0.05);
}

TEST(MomentaryLoudness, SilenceBeforeTheFirstFramesFillsTheWindow) {
    // 100 ms of a tone: a quarter of the window's energy, 6 dB under the tone's own loudness.
    std::vector<float> x = tone(48000, 997.0, 0.5);
    const double steady = reference_lufs_48k(x, {}, 48000 - window, 48000);
    x.resize(4800);
    EXPECT_NEAR(fed(x, {}).lufs(), steady + 10.0 * std::log10(0.25), 0.05);
}

TEST(MomentaryLoudness, MovesOnlyAtTheEndOfEach10MsBlock) {
    const std::vector<float> x = tone(2 * window, 997.0, 0.5);
    MomentaryLoudness meter(static_cast<float>(rate));
    meter.add(x.data(), nullptr, window);
    const float at_block_end = meter.lufs();
    meter.add(x.data() + window, nullptr, block - 1);
    EXPECT_EQ(meter.lufs(), at_block_end);
    meter.add(x.data() + window + block - 1, nullptr, 1);
    EXPECT_NE(meter.lufs(), at_block_end);
    // However the frames come in, the same blocks make the same value.
    EXPECT_EQ(fed(x, {}, 1).lufs(), fed(x, {}, 4096).lufs());
}

TEST(MomentaryLoudness, SilenceReadsMinusInfinityOnceTheWindowHasPassed) {
    MomentaryLoudness meter(static_cast<float>(rate));
    EXPECT_EQ(meter.lufs(), -INFINITY);
    const std::vector<float> x = tone(window, 60.0, 0.8);
    meter.add(x.data(), x.data(), window);
    meter.add_silence(window - block);
    EXPECT_GT(meter.lufs(), -60.0f) << "the tone's last 10 ms are still in the window";
    meter.add_silence(block + 10 * window); // the filters' tails die away, never as subnormals
    EXPECT_EQ(meter.lufs(), -INFINITY);

    meter.add(x.data(), x.data(), window);
    meter.clear();
    EXPECT_EQ(meter.lufs(), -INFINITY);
}

TEST(MomentaryLoudness, AnOffsetAloneStaysSilentWithoutSteps) {
    // K-weighting removes DC; an offset must not be put back as a step now and then.
    MomentaryLoudness meter(static_cast<float>(rate));
    const std::vector<float> offset(block, 0.25f);
    float loudest_late = -INFINITY;
    for (int b = 0; b < 1000; ++b) {
        meter.add(offset.data(), offset.data(), block);
        if (b >= 100) loudest_late = std::max(loudest_late, meter.lufs());
    }
    EXPECT_LT(loudest_late, -120.0f);
}

TEST(MomentaryLoudness, ANonFiniteSampleIsForgottenWithItsBlock) {
    MomentaryLoudness meter(static_cast<float>(rate));
    std::vector<float> x = tone(2 * window, 997.0, 0.5);
    x[100] = NAN;
    x[200] = INFINITY;
    meter.add(x.data(), nullptr, uint32_t(x.size()));
    const std::vector<float> clean = tone(2 * window, 997.0, 0.5);
    EXPECT_NEAR(meter.lufs(), reference_lufs_48k(clean, {}, window, 2 * window), 0.01);
}

TEST(MomentaryLoudness, OtherRatesUseTheirOwnBlocksAndFilters) {
    for (const double other : {44100.0, 96000.0}) {
        SCOPED_TRACE(other);
        MomentaryLoudness meter(static_cast<float>(other));
        std::vector<float> x(static_cast<std::size_t>(other));
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2.0 * M_PI * 997.0 * double(i) / other));
        meter.add(x.data(), x.data(), uint32_t(x.size()));
        EXPECT_NEAR(meter.lufs(), 0.0, 0.05);
    }
}

} // namespace
} // namespace stavel::test
