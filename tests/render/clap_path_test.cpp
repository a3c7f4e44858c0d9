// The same clip and settings through the built stavel.clap (loaded with dlopen, driven through
// clap_entry as a DAW does) and through the built-in plug-in give bit-identical audio.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "render_fixture.h"
#include "render_job.h"
#include "run_tool.h"
#include "smf_builder.h"

namespace {

using namespace stavel::test;
using stavel::render::RenderOptions;

class ClapPath : public ScratchFolder {};

// Bit for bit, sample by sample (the files' headers carry a time stamp of their own).
bool same_samples(const std::string& a, const std::string& b) {
    const Clip x = read_clip(a), y = read_clip(b);
    return x.channels == y.channels && x.interleaved.size() == y.interleaved.size() &&
           std::memcmp(x.interleaved.data(), y.interleaved.data(), x.interleaved.size() * sizeof(float)) == 0;
}

TEST_F(ClapPath, GivesBitIdenticalAudioToTheBuiltInPlugin) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.4, 10, 21), 4.6, 48000, 2));
    std::vector<smf::Bytes> events;
    for (int i = 0; i < 10; ++i) { // 120 BPM, 480 ticks: a note every 0.4 s from 0.25 s
        events.push_back(smf::event(i == 0 ? 240 : 192, {0x90, uint8_t(28 + i), 90}));
        events.push_back(smf::event(192, {0x80, uint8_t(28 + i), 0}));
    }
    const smf::Bytes midi = smf::smf(0, 480, {smf::track(events)});
    std::ofstream(path("notes.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(midi.data()), std::streamsize(midi.size()));

    // Through the library, several settings and both kinds of note input.
    const std::vector<std::vector<std::pair<std::string, std::string>>> setting_sets = {
        {{"segment", "Notes"}, {"target", "-18 LUFS"}, {"from", "80"}},
        {{"source", "MIDI"}, {"segment", "Notes"}, {"output", "-3"}, {"range", "6"}},
        {{"grid", "1/8"}, {"amount", "50"}, {"gate", "-40"}},
    };
    for (const auto& settings : setting_sets) {
        SCOPED_TRACE(settings.front().first + "=" + settings.front().second);
        RenderOptions o;
        o.input = path("in.wav");
        o.output = path("built-in.wav");
        o.settings = settings;
        o.midi_path = path("notes.mid");
        o.playing = true;
        const auto built_in = stavel::render::render_file(o);
        o.output = path("clap.wav");
        o.plugin_path = STAVEL_CLAP_PATH;
        const auto through_clap = stavel::render::render_file(o);
        EXPECT_EQ(through_clap.differing_samples, 0u);
        EXPECT_EQ(through_clap.latency_samples, built_in.latency_samples);
        EXPECT_TRUE(same_samples(path("clap.wav"), path("built-in.wav")));
        EXPECT_FALSE(built_in.parts.empty());
    }

    // And through the command line.
    const ToolRun direct = run_tool({"--quiet", path("in.wav"), path("direct.wav")}, folder_);
    const ToolRun clap = run_tool({"--plugin", STAVEL_CLAP_PATH, path("in.wav"), path("via-clap.wav")}, folder_);
    ASSERT_EQ(direct.status, 0) << direct.err;
    ASSERT_EQ(clap.status, 0) << clap.err;
    EXPECT_NE(clap.out.find("bit-identical"), std::string::npos);
    EXPECT_TRUE(same_samples(path("via-clap.wav"), path("direct.wav")));
}

} // namespace
