// What a run says about itself: a summary by default (the settings as they acted, the parts and
// their spread explained, the parts Range held back), warnings for a MIDI file that misses the
// audio and for samples that are not numbers, and --help that fits an 80-column terminal.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "render_fixture.h"
#include "render_job.h"
#include "run_tool.h"
#include "smf_builder.h"

namespace {

using namespace stavel::test;
using stavel::render::RenderOptions;
using stavel::render::RenderResult;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::vector<std::string>& lines, const std::string& part) {
    std::size_t n = 0;
    for (const std::string& l : lines) n += has(l, part);
    return n;
}

namespace smf = stavel::test::smf;

// One note-on and its note-off at 120 BPM (480 ticks a quarter, 0.5 s).
void write_midi_note_at(const std::string& path, uint32_t quarters) {
    const smf::Bytes file =
        smf::smf(0, 480, {smf::track({smf::event(quarters * 480, {0x90, 40, 100}), smf::event(240, {0x80, 40, 0})})});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

class RunMessages : public ScratchFolder {
protected:
    RenderOptions options() const {
        RenderOptions o;
        o.input = path("in.wav");
        o.output = path("out.wav");
        return o;
    }
};

TEST_F(RunMessages, AMidiFileWithoutANoteInTheAudioIsWarnedAbout) {
    write_clip(path("in.wav"), make_clip(switch_up_notes(0.5, 4, 2), 2.5, 48000, 1));
    write_midi_note_at(path("inside.mid"), 1); // at 0.5 s
    write_midi_note_at(path("later.mid"), 20); // at 10 s, after the audio's 2.5 s
    const smf::Bytes no_notes = smf::smf(0, 480, {smf::track({})});
    std::ofstream(path("empty.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(no_notes.data()), std::streamsize(no_notes.size()));
    struct Case {
        const char* midi;
        const char* warning; // empty: none about the notes' place
    };
    for (const Case& c : {Case{"inside.mid", ""}, Case{"later.mid", "its first note starts at 0:10.000"},
                          Case{"empty.mid", "it holds no notes"}}) {
        SCOPED_TRACE(c.midi);
        RenderOptions o = options();
        o.midi_path = path(c.midi);
        o.settings = {{"source", "MIDI"}, {"segment", "Notes"}};
        const RenderResult r = stavel::render::render_file(o);
        const std::size_t warned = count_of(r.warnings, "has no note within the audio (0:02.500)");
        if (*c.warning == '\0') {
            EXPECT_EQ(warned, 0u);
            continue;
        }
        ASSERT_EQ(warned, 1u);
        EXPECT_EQ(count_of(r.warnings, c.warning), 1u);
        // With its parts at MIDI notes, the engine made none: the warning says so.
        EXPECT_EQ(r.spread.parts_over_gate, 0u);
        EXPECT_EQ(count_of(r.warnings, "no part was levelled"), 1u);
    }
}

TEST_F(RunMessages, SamplesThatAreNotNumbersAreCountedOnceAndWrittenAsSilence) {
    stavel::test::Clip clip = make_clip(switch_up_notes(0.5, 4, 3), 2.5, 48000, 2);
    write_clip(path("clean.wav"), clip);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (std::size_t i = 1000; i < 1100; ++i) clip.interleaved[i] = nan; // both channels
    clip.interleaved[60001] = inf;
    clip.interleaved[90000] = -inf;
    write_clip(path("in.wav"), clip);
    ASSERT_TRUE(std::isnan(read_clip(path("in.wav")).interleaved[1000])); // the file holds them

    const RenderResult r = stavel::render::render_file(options());
    EXPECT_EQ(count_of(r.warnings, "holds 102 samples that are not a number (NaN) or infinite"), 1u);
    const stavel::test::Clip out = read_clip(path("out.wav"));
    for (float x : out.interleaved) ASSERT_TRUE(std::isfinite(x));

    RenderOptions clean = options();
    clean.input = path("clean.wav");
    EXPECT_EQ(count_of(stavel::render::render_file(clean).warnings, "not a number"), 0u);

    // Only the note map: nothing is levelled, and the note finder's reading counts them.
    RenderOptions map_only = options();
    map_only.output.clear();
    map_only.write_midi = path("notes.mid");
    map_only.detect = true;
    const RenderResult found = stavel::render::render_file(map_only);
    EXPECT_EQ(count_of(found.warnings, "holds 102 samples that are not a number (NaN) or infinite: the note finder"),
              1u);
}

struct SummaryCase {
    const char* name;
    std::vector<std::string> args; // before IN OUT
    std::vector<std::string> present, absent;
};

class RunSummary : public ScratchFolder, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(RunSummary, SaysWhatActed) {
    const SummaryCase& c = GetParam();
    // Quiet notes the default Range cannot bring all the way up, loud ones it can.
    const std::vector<ClipNote> notes{
        {0.25, 0.45, 55.0, -24.0}, {0.75, 0.45, 73.4, -12.0}, {1.25, 0.45, 55.0, -26.0}, {1.75, 0.45, 82.4, -10.0}};
    write_clip(path("in.wav"), make_clip(notes, 2.5, 48000, 1));
    write_midi_note_at(path("notes.mid"), 1);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "MIDI_FILE" ? path("notes.mid") : a);
    args.push_back(path("in.wav"));
    args.push_back(path("out.wav"));
    const ToolRun run = run_tool(args, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& p : c.present) EXPECT_TRUE(has(run.out, p)) << p << "\n" << run.out;
    for (const std::string& a : c.absent) EXPECT_FALSE(has(run.out, a)) << a << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunSummary,
    ::testing::Values(
        // The note finder's notes take the plug-in's MIDI route: the line names what they are.
        SummaryCase{"foundNotes",
                    {},
                    {"settings: notes found in the audio, Parts from Notes,",
                     "(over the gate: parts whose first 100 ms reach the Gate, -48 dB,",
                     "spread: the standard deviation of their loudness)",
                     "2 parts held back from the target by Range (12 dB)"},
                    {"Note source MIDI", "loudness in"}},
        SummaryCase{"midiFile",
                    {"--midi", "MIDI_FILE", "--set", "source=MIDI", "--set", "segment=Notes"},
                    {"settings: Note source MIDI, Parts from Notes,"},
                    {"notes found in the audio"}},
        // Range wide enough: nothing held back, and the table marks no part.
        SummaryCase{"wideRange", {"-v", "--set", "range=24"}, {"loudness in"}, {"held back"}},
        SummaryCase{"heldBackListed", {"--parts"}, {"held back by Range", "held back from the target by Range"}, {}},
        // Bypassed, no gain is given, so none is held back.
        SummaryCase{"bypassed", {"--set", "bypass=On"}, {"bypassed:"}, {"held back"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RunMessages, HelpFitsEightyColumnsAndSaysWhereAPlainRunPutsItsParts) {
    const ToolRun r = run_tool({"--help"}, folder_);
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_GT(count, 20u);
    EXPECT_TRUE(has(r.out, "(a plain run levels at the notes it finds: MIDI, Notes)"));
    EXPECT_TRUE(has(r.out, "-v, --parts")) << "the table on request";
    EXPECT_TRUE(has(r.out, "--format 16|24|32|float"));
}

} // namespace
