// Sample formats of the levelled file: 32-bit integer input stays 32-bit, and 16-bit output is
// TPDF-dithered, except where a sample needs no dither (silence, a 16-bit input passed through).

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render_error.h"
#include "render_fixture.h"
#include "render_job.h"
#include "run_tool.h"
#include "tpdf_dither.h"

namespace stavel::test {
namespace {

using stavel::render::RenderOptions;
using stavel::render::SampleFormat;
using stavel::render::TpdfDither;

int subformat_of(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1;
    sf_close(file);
    return info.format & SF_FORMAT_SUBMASK;
}

void write_pcm(const std::string& path, const Clip& clip, int subformat) {
    SF_INFO info{};
    info.channels = int(clip.channels);
    info.samplerate = int(clip.sample_rate);
    info.format = SF_FORMAT_WAV | subformat;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_float(file, clip.interleaved.data(), sf_count_t(clip.frames()));
    sf_close(file);
}

class SampleFormats : public ScratchFolder {};

TEST_F(SampleFormats, A32BitInputStays32BitExceptInFlac) {
    write_pcm(path("in.wav"), make_clip(switch_up_notes(0.5, 3, 5), 2.0, 48000, 2), SF_FORMAT_PCM_32);
    const struct {
        const char* output;
        int subformat;
    } cases[] = {{"out.wav", SF_FORMAT_PCM_32}, {"out.aiff", SF_FORMAT_PCM_32}, {"out.flac", SF_FORMAT_PCM_24}};
    for (const auto& c : cases) {
        const ToolRun run = run_tool({path("in.wav"), path(c.output)}, folder_);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(subformat_of(path(c.output)), c.subformat) << c.output;
    }
}

TEST_F(SampleFormats, Format32IsAskedForAndRefusedForFlac) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 3, 5), 2.0, 48000, 1), SampleFormat::Int16);
    const ToolRun run = run_tool({"--format", "32", path("in.wav"), path("out.w64")}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(subformat_of(path("out.w64")), SF_FORMAT_PCM_32);

    const ToolRun flac = run_tool({"--format", "32", path("in.wav"), path("out.flac")}, folder_);
    EXPECT_EQ(flac.status, 2) << flac.err;
    EXPECT_NE(flac.err.find("FLAC holds 16-bit or 24-bit samples"), std::string::npos) << flac.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "out.w64"})); // nothing else was written

    const ToolRun help = run_tool({"--help"}, folder_);
    EXPECT_NE(help.out.find("TPDF"), std::string::npos) << help.out;
}

// The dither on its own: the sample values it gives.
TEST(TpdfDither, SamplesOnThe16BitGridPassUnchanged) {
    std::vector<float> in = {0.0f, -0.0f, 1.0f / 32768, -12345.0f / 32768, 32767.0f / 32768, -1.0f};
    std::vector<int16_t> out(in.size());
    TpdfDither().to_int16(in.data(), out.data(), in.size());
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 1, -12345, 32767, -32768}));
}

TEST(TpdfDither, ClipsAtFullScaleAndWritesNanAsSilence) {
    std::vector<float> in = {1.5f, -1.5f, 1.0f, NAN, INFINITY, -INFINITY};
    std::vector<int16_t> out(in.size());
    TpdfDither().to_int16(in.data(), out.data(), in.size());
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, 0, 32767, -32768}));
}

// A level between two steps comes out as a mix of the steps around it whose mean is the level
// (plain rounding would give the nearer step every time), each sample within 1.5 steps of it,
// and the same every time for the same input.
TEST(TpdfDither, ALevelBetweenStepsAveragesToItself) {
    for (const double steps : {0.3, -0.3, 100.5, -2000.25}) {
        std::vector<float> in(200000, float(steps / 32768));
        std::vector<int16_t> out(in.size()), again(in.size());
        TpdfDither().to_int16(in.data(), out.data(), in.size());
        TpdfDither().to_int16(in.data(), again.data(), in.size());
        EXPECT_EQ(out, again);
        double sum = 0.0, sum_squares = 0.0, worst = 0.0;
        for (const int16_t s : out) {
            sum += s;
            sum_squares += (s - steps) * (s - steps);
            worst = std::max(worst, std::fabs(s - steps));
        }
        EXPECT_NEAR(sum / double(out.size()), steps, 0.01) << steps;
        EXPECT_LT(worst, 1.5) << steps;
        // TPDF of one step each way gives an error power of a quarter step squared, whatever the level.
        EXPECT_NEAR(sum_squares / double(out.size()), 0.25, 0.01) << steps;
    }
}

// Through the renderer: a fade far below one step is kept as dithered noise rather than
// rounded away, and a bypassed 16-bit file comes out bit for bit.
TEST_F(SampleFormats, SixteenBitOutputIsDitheredOnlyWhereItNeedsIt) {
    Clip quiet = make_clip({{0.1, 1.5, 55.0, -100.0}}, 2.0, 48000, 1); // peak about 1/3 of a step
    write_pcm(path("quiet.wav"), quiet, SF_FORMAT_FLOAT);
    RenderOptions o;
    o.input = path("quiet.wav");
    o.output = path("quiet16.wav");
    o.format = SampleFormat::Int16;
    o.settings = {{"bypass", "On"}};
    stavel::render::render_file(o);
    const Clip dithered = read_clip(o.output);
    int nonzero_in_note = 0, nonzero_in_silence = 0;
    for (uint64_t i = 0; i < dithered.frames(); ++i) {
        const bool nonzero = dithered.interleaved[i] != 0.0f;
        if (i > 4800 + 480 && i < 4800 + 72000 - 480) nonzero_in_note += nonzero;
        else if (i < 4800 - 480 || i > 4800 + 72000 + 4800) nonzero_in_silence += nonzero; // before and well after
    }
    EXPECT_GT(nonzero_in_note, 10000); // rounding alone would give silence
    EXPECT_EQ(nonzero_in_silence, 0);  // digital silence stays silent

    const Clip bass = make_clip(switch_up_notes(0.5, 4, 8), 2.0, 44100, 2);
    write_pcm(path("bass16.wav"), bass, SF_FORMAT_PCM_16);
    o.input = path("bass16.wav");
    o.output = path("bypassed16.wav");
    stavel::render::render_file(o);
    EXPECT_EQ(read_clip(o.output).interleaved, read_clip(o.input).interleaved);
}

} // namespace
} // namespace stavel::test
