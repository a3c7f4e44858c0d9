// Grid parts under a host that compensates the latency (compensating_host.h), through the built
// stavel.clap: the gain steps land on the grid lines in the output at every rate and tempo,
// across a tempo change and a loop back; and stavel-render --playing gives what that host gives,
// bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "compensating_host.h"
#include "render_fixture.h"
#include "render_job.h"

namespace {

using namespace stavel::test;

// Each line's level in turn: every line needs a gain of its own, all at least 3 dB apart.
constexpr double line_levels_db[] = {-12.0, -18.0, -24.0, -30.0};

struct Track {
    std::vector<std::vector<float>> audio;
    std::vector<uint64_t> line_starts; // playback frames on which a grid line begins, the first excepted
};

// A 1 kHz square wave (output over input gives the gain on every frame) whose level changes on
// every grid line of the song as played.
Track square_track(uint32_t rate, uint32_t channels, uint64_t frames, double beats_per_line, const TempoMap& tempo,
                   const Playback& playback) {
    const auto half_period = uint64_t(std::lround(rate / 2000.0));
    Track t;
    t.audio.assign(channels, std::vector<float>(frames));
    int64_t last_line = 0;
    for (uint64_t i = 0; i < frames; ++i) {
        const auto line = int64_t(std::floor(tempo.beats_at(double(playback.song_frame(int64_t(i)))) / beats_per_line));
        if (i > 0 && line != last_line) t.line_starts.push_back(i);
        last_line = line;
        const double level = std::pow(10.0, line_levels_db[line % 4] / 20.0) * ((i / half_period) % 2 ? -1.0 : 1.0);
        for (uint32_t c = 0; c < channels; ++c) t.audio[c][i] = float(c == 0 ? level : 0.8 * level);
    }
    return t;
}

// The frames on which the gain (output over input) settles after a change of more than 1 dB: the
// last frame of each run of frames whose gain moves. Smaller changes are the rounding of the
// products, or a part begun inside a line that measured its level again (a loop back starts one
// on the block that carries the jump).
std::vector<uint64_t> gain_steps(const std::vector<float>& in, const std::vector<float>& out) {
    std::vector<uint64_t> steps;
    double last = 20.0 * std::log10(double(out[0]) / double(in[0])), before = last;
    bool moving = false;
    for (uint64_t i = 1; i < in.size(); ++i) {
        const double gain = 20.0 * std::log10(double(out[i]) / double(in[i]));
        if (gain != last && !moving) {
            moving = true;
            before = last;
        } else if (gain == last && moving) {
            moving = false;
            if (std::fabs(last - before) > 1.0) steps.push_back(i - 1);
        }
        last = gain;
    }
    return steps;
}

struct TimingCase {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    uint32_t block;
    double bpm;
    double change_beat; // the tempo becomes bpm_after here (0: no change)
    double bpm_after;
    double loop_end_beat; // the playback jumps back to loop_start_beat here (0: no loop)
    double loop_start_beat;
    const char* grid;
    double seconds;
};

class GridUnderCompensatingHost : public ::testing::TestWithParam<TimingCase> {};

// Each gain step lands within one 10 ms block of its line's frame in the output, latency taken out.
TEST_P(GridUnderCompensatingHost, GainStepsLandOnTheGridLines) {
    const TimingCase& c = GetParam();
    TempoMap tempo{double(c.rate), c.bpm};
    if (c.change_beat > 0.0) {
        tempo.change_beat = c.change_beat;
        tempo.bpm_after = c.bpm_after;
    }
    Playback playback;
    if (c.loop_end_beat > 0.0) {
        playback.loop_end = int64_t(std::ceil(tempo.frame_of(c.loop_end_beat)));
        playback.loop_start = int64_t(std::ceil(tempo.frame_of(c.loop_start_beat)));
    }
    const double beats_per_line = std::strcmp(c.grid, "1/8") == 0 ? 0.5 : 1.0;
    const Track track = square_track(c.rate, c.channels, uint64_t(c.seconds * c.rate), beats_per_line, tempo, playback);

    CompensatingHost host(STAVEL_CLAP_PATH);
    ASSERT_TRUE(host.start(c.rate, c.channels, {{"segment", "Grid"}, {"grid", c.grid}}));
    const auto out = host.play(track.audio, c.block, tempo, playback);

    const std::vector<uint64_t> steps = gain_steps(track.audio[0], out[0]);
    const auto tolerance = int64_t(c.rate / 100);
    ASSERT_GE(track.line_starts.size(), 5u);
    EXPECT_EQ(steps.size(), track.line_starts.size());
    for (std::size_t k = 0; k < track.line_starts.size(); ++k) {
        const auto line = int64_t(track.line_starts[k]);
        int64_t error = std::numeric_limits<int64_t>::max();
        for (uint64_t s : steps)
            if (std::llabs(int64_t(s) - line) < std::llabs(error)) error = int64_t(s) - line;
        EXPECT_LE(std::llabs(error), tolerance) << "the line on frame " << line << ": its gain step lands " << error
                                                << " frames (" << 1000.0 * double(error) / c.rate << " ms) after it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndTempi, GridUnderCompensatingHost,
    ::testing::Values(TimingCase{"mono44k60bpm", 44100, 1, 512, 60.0, 0.0, 0.0, 0.0, 0.0, "1/4", 9.5},
                      TimingCase{"stereo48k120bpm", 48000, 2, 1024, 120.0, 0.0, 0.0, 0.0, 0.0, "1/4", 6.25},
                      TimingCase{"stereo96k200bpm", 96000, 2, 256, 200.0, 0.0, 0.0, 0.0, 0.0, "1/4", 4.1},
                      TimingCase{"stereo48k97bpmEighths", 48000, 2, 480, 97.0, 0.0, 0.0, 0.0, 0.0, "1/8", 5.1},
                      TimingCase{"stereo44k90to160bpm", 44100, 2, 1024, 90.0, 6.0, 160.0, 0.0, 0.0, "1/4", 7.0},
                      TimingCase{"mono96k200to60bpm", 96000, 1, 2048, 200.0, 8.0, 60.0, 0.0, 0.0, "1/4", 6.0},
                      TimingCase{"stereo48k140bpmLoopBack", 48000, 2, 512, 140.0, 0.0, 0.0, 8.0, 2.0, "1/4", 6.0},
                      TimingCase{"mono44k75bpmLoopBackAfterTempoChange", 44100, 1, 441, 75.0, 3.0, 150.0, 9.0, 1.0,
                                 "1/4", 6.0}),
    [](const auto& test) { return std::string(test.param.name); });

struct RenderCase {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    double bpm;
    std::vector<TypedValue> settings;
};

class RenderAgainstCompensatingHost : public ScratchFolder, public ::testing::WithParamInterface<RenderCase> {};

// A render with --playing and the host playing the same clip from beat 0, in the render's 10 ms
// blocks, give the same samples.
TEST_P(RenderAgainstCompensatingHost, PlayingGivesTheHostsOutput) {
    const RenderCase& c = GetParam();
    const double beat = 60.0 / c.bpm;
    std::vector<ClipNote> notes = switch_up_notes(beat, 12, 7);
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].start_s = double(i) * beat;
    const Clip in = make_clip(notes, 12.5 * beat, c.rate, c.channels);
    write_clip(path("in.wav"), in);

    stavel::render::RenderOptions o;
    o.input = path("in.wav");
    o.output = path("out.wav");
    o.settings = c.settings;
    o.tempo_bpm = c.bpm;
    o.playing = true;
    const stavel::render::RenderResult r = stavel::render::render_file(o);
    const Clip rendered = read_clip(o.output);
    ASSERT_EQ(rendered.frames(), in.frames());
    EXPECT_GE(r.parts.size(), 6u); // a part on every line, at least every second beat

    std::vector<std::vector<float>> audio(c.channels, std::vector<float>(in.frames()));
    for (uint64_t f = 0; f < in.frames(); ++f)
        for (uint32_t ch = 0; ch < c.channels; ++ch) audio[ch][f] = in.at(f, ch);
    CompensatingHost host(STAVEL_CLAP_PATH);
    ASSERT_TRUE(host.start(c.rate, c.channels, c.settings));
    EXPECT_EQ(host.latency(), r.latency_samples);
    const auto render_block = uint32_t(std::lround(10.0f * float(c.rate) * 0.001f));
    const auto out = host.play(audio, render_block, TempoMap{double(c.rate), c.bpm});

    uint64_t differing = 0;
    for (uint64_t f = 0; f < in.frames(); ++f)
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            differing += std::memcmp(&out[ch][f], &rendered.interleaved[f * c.channels + ch], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, RenderAgainstCompensatingHost,
    ::testing::Values(RenderCase{"stereo48k120bpm", 48000, 2, 120.0, {}},
                      RenderCase{"mono44k100bpmEighths", 44100, 1, 100.0, {{"grid", "1/8"}, {"target", "-18"}}},
                      RenderCase{"stereo96k174bpmHalves", 96000, 2, 174.0, {{"grid", "1/2"}, {"amount", "70"}}}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
