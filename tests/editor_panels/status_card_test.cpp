// The status card: its value texts, the spread's placeholder, and LEARN reaching the bridge.

#include "editor_harness.h"

#include "gain_meter.h"
#include "history_card.h"
#include "layout.h"
#include "ui/widgets.h"
#include "status_card.h"
#include "status_texts.h"

#include <algorithm>
#include <limits>

namespace stavel::test {
namespace {

using stavel::Segment;
using stavel::Settings;
using stavel::Snapshot;
using stavel::Source;

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

struct StatusCase {
    Segment segment;
    Source source;
    uint32_t latency_samples;
    float sample_rate;
    double tempo_bpm;
    bool host_transport;
    const char* expected;
};

TEST(StatusTexts, StatusLine) {
    const StatusCase cases[] = {
        {Segment::Notes, Source::Audio, 8264, 48000.0f, 120.0, false,
         "172 ms lookahead \xC2\xB7 parts at detected notes"},
        {Segment::Notes, Source::Midi, 8264, 48000.0f, 120.0, true, "172 ms lookahead \xC2\xB7 parts at MIDI notes"},
        {Segment::Grid, Source::Midi, 8264, 48000.0f, 128.0, true,
         "172 ms lookahead \xC2\xB7 grid at 128.0 BPM, host transport"},
        // The placeholder snapshot in grid mode.
        {Segment::Grid, Source::Audio, 0, 48000.0f, 120.0, false,
         "0 ms lookahead \xC2\xB7 grid at 120.0 BPM, free running"},
        // A sample rate of 0 divides by 1 instead.
        {Segment::Notes, Source::Audio, 3, 0.0f, 120.0, false, "3000 ms lookahead \xC2\xB7 parts at detected notes"},
    };
    for (const StatusCase& c : cases) {
        Settings settings;
        settings.segment = c.segment;
        settings.source = c.source;
        Snapshot snapshot = stavel::placeholder_snapshot();
        snapshot.latency_samples = c.latency_samples;
        snapshot.sample_rate = c.sample_rate;
        snapshot.tempo_bpm = c.tempo_bpm;
        snapshot.host_transport = c.host_transport;
        char text[stavel::status_text_capacity];
        stavel::format_status_line(settings, snapshot, text);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(StatusTexts, SpreadGainAndTarget) {
    char text[stavel::status_text_capacity];
    Snapshot snapshot = stavel::placeholder_snapshot();
    EXPECT_FALSE(stavel::format_spread(snapshot, text)) << "no spread under two parts";
    snapshot.spread_in = 1.84f;
    snapshot.spread_out = 0.6f;
    ASSERT_TRUE(stavel::format_spread(snapshot, text));
    EXPECT_STREQ(text, "1.8 \xC2\xB7 0.6 dB");

    // A gain that rounds to zero from below carries no minus sign.
    const std::pair<float, const char*> gains[] = {{2.5f, "+2.5 dB"},   {-1.0f, "-1.0 dB"},  {0.0f, "+0.0 dB"},
                                                   {-0.0f, "0.0 dB"},   {-0.04f, "0.0 dB"},  {0.04f, "+0.0 dB"},
                                                   {-0.05f, "-0.1 dB"}, {-12.0f, "-12.0 dB"}};
    for (const auto& [gain, expected] : gains) {
        stavel::format_gain_now(gain, text);
        EXPECT_STREQ(text, expected);
    }
    stavel::format_target(-14.0f, text);
    EXPECT_STREQ(text, "-14.0 LUFS");
    stavel::format_target(-0.02f, text);
    EXPECT_STREQ(text, "0.0 LUFS");
}

class StatusCard : public ::testing::Test {
protected:
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    EditorHarness editor{params, bridge, state};
};

// Before any snapshot: no parts, a dash for the spread in the track colour, +0.0 dB, 0 ms.
TEST_F(StatusCard, PlaceholderBeforeTheFirstSnapshot) {
    editor.frame();
    EXPECT_EQ(editor.text_colour("\xE2\x80\x94", 34.0f, ui::FontFamily::Medium), ui::palette::track);
    EXPECT_TRUE(editor.find_text("+0.0 dB", stavel::gain_now_text_pt, ui::FontFamily::Medium));
    EXPECT_TRUE(editor.find_text("-14.0 LUFS", 13.0f));
    EXPECT_TRUE(editor.find_text("0 ms lookahead \xC2\xB7 grid at 120.0 BPM, free running", 12.0f));

    Snapshot snapshot = stavel::placeholder_snapshot();
    snapshot.spread_in = 3.0f;
    snapshot.spread_out = 0.0f;
    bridge.snapshot_ring.push(snapshot);
    editor.frame();
    EXPECT_EQ(editor.text_colour("3.0 \xC2\xB7 0.0 dB", 34.0f, ui::FontFamily::Medium), ui::palette::text_strong);
}

// The lookahead the plug-in reported at its activation shows before any audio has run, as the
// host shows it; snapshots agree with it once they come.
TEST_F(StatusCard, LookaheadIsTheReportedLatency) {
    bridge.reported_latency.store({8264, 48000.0f});
    editor.frame();
    EXPECT_TRUE(editor.find_text("172 ms lookahead \xC2\xB7 grid at 120.0 BPM, free running", 12.0f));
    bridge.reported_latency.store({16528, 96000.0f}); // activated again at 96 kHz
    editor.frame();
    EXPECT_TRUE(editor.find_text("172 ms lookahead \xC2\xB7 grid at 120.0 BPM, free running", 12.0f));
}

// Through a run of parts under the gate the gain readout says the gain in force is held, and
// shows it as the output carries it; a part over the gate ends the run.
TEST_F(StatusCard, GainHeldThroughSilence) {
    Snapshot snapshot = stavel::placeholder_snapshot();
    snapshot.part_count = 1;
    snapshot.history[0] = {-26.0f, 12.0f, -14.0f, {}};
    snapshot.gain_now_db = 12.0f;
    snapshot.quiet_since = {32, -200.7f};
    bridge.snapshot_ring.push(snapshot);
    editor.frame();
    EXPECT_TRUE(editor.find_text("GAIN NOW \xC2\xB7 HELD", ui::caption_text_size_pt));
    EXPECT_TRUE(editor.find_text("+12.0 dB", stavel::gain_now_text_pt, ui::FontFamily::Medium));

    snapshot.quiet_since = {};
    bridge.snapshot_ring.push(snapshot);
    editor.frame();
    EXPECT_FALSE(editor.find_text("GAIN NOW \xC2\xB7 HELD", ui::caption_text_size_pt));
    EXPECT_TRUE(editor.find_text("GAIN NOW", ui::caption_text_size_pt));
}

// Bypassed, nothing the editor shows is heard: the gain and spread readouts are dimmed, the
// parts history lies under a veil with BYPASSED over it; back on, all of it returns.
TEST_F(StatusCard, BypassDimsTheReadoutsAndLabelsTheHistory) {
    Snapshot snapshot = stavel::placeholder_snapshot();
    snapshot.spread_in = 3.0f;
    snapshot.spread_out = 0.5f;
    snapshot.gain_now_db = 2.5f;
    bridge.snapshot_ring.push(snapshot);
    const auto veil = [&] {
        return std::count_if(editor.draw_list().VtxBuffer.begin(), editor.draw_list().VtxBuffer.end(),
                             [](const ImDrawVert& v) { return v.col == IM_COL32(9, 10, 11, 190); });
    };
    for (const bool bypassed : {true, false}) {
        SCOPED_TRACE(bypassed);
        params[stavel::param_bypass].set_on(bypassed);
        editor.frame();
        EXPECT_EQ(editor.find_text(stavel::bypassed_text, stavel::bypassed_text_pt, ui::FontFamily::Medium).has_value(),
                  bypassed);
        EXPECT_EQ(editor.text_colour("+2.5 dB", stavel::gain_now_text_pt, ui::FontFamily::Medium),
                  bypassed ? ui::palette::track : ui::palette::accent);
        EXPECT_EQ(editor.text_colour("3.0 \xC2\xB7 0.5 dB", 34.0f, ui::FontFamily::Medium),
                  bypassed ? ui::palette::track : ui::palette::text_strong);
        EXPECT_EQ(editor.find_text("GAIN NOW \xC2\xB7 BYPASSED", ui::caption_text_size_pt).has_value(), bypassed);
        EXPECT_EQ(veil() > 0, bypassed);
    }
}

// The gain meter under GAIN NOW: a bar from the centre line to the gain, on a scale of the
// largest Range either way, with ticks at the Range in force.
TEST_F(StatusCard, GainMeterShowsTheGainAgainstTheRange) {
    struct Case {
        const char* name;
        float gain_db, range_db;
        float fill_from, fill_to; // in units of the Range tick's distance from the centre; 0 0: none
    } cases[] = {
        {"a boost of half the Range", 6.0f, 12.0f, 0.0f, 0.5f},
        {"a cut at the Range", -12.0f, 12.0f, -1.0f, 0.0f},
        {"a gain beyond the scale stops at its end", -30.0f, 6.0f, -4.0f, 0.0f},
        {"no gain, no bar", 0.0f, 12.0f, 0.0f, 0.0f},
    };
    // Shapes as their exact polygons, untextured, so the meter's parts read back by colour.
    ImGuiStyle& style = ImGui::GetStyle();
    style.AntiAliasedLines = false;
    style.AntiAliasedFill = false;
    style.AntiAliasedLinesUseTex = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params[stavel::param_range].set_normalized(c.range_db / 24.0f);
        Snapshot snapshot = stavel::placeholder_snapshot();
        snapshot.gain_now_db = c.gain_db;
        bridge.snapshot_ring.push(snapshot);
        editor.frame();
        // The meter lies between the gain's value and the TARGET caption.
        const float from_y = editor.find_text("GAIN NOW", ui::caption_text_size_pt)->Max.y + 30.0f;
        const float to_y = editor.find_text("TARGET", ui::caption_text_size_pt)->Min.y;
        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
        float fill_min = 1e9f, fill_max = -1e9f, centre = 0.0f, tick = -1e9f;
        for (const ImDrawVert& v : editor.draw_list().VtxBuffer) {
            if (v.uv.x != white.x || v.uv.y != white.y || v.pos.y < from_y || v.pos.y > to_y || v.pos.x > 340.0f)
                continue;
            if (v.col == ui::palette::accent)
                fill_min = std::min(fill_min, v.pos.x), fill_max = std::max(fill_max, v.pos.x);
            if (v.col == ui::palette::text_strong) centre = std::floor(v.pos.x);
            if (v.col == ui::palette::text_muted) tick = std::max(tick, std::floor(v.pos.x));
        }
        const float unit = tick - centre;
        ASSERT_GT(unit, 0.0f);
        if (c.fill_from == c.fill_to) {
            EXPECT_GT(fill_min, fill_max) << "no bar";
            continue;
        }
        EXPECT_NEAR(fill_min, centre + c.fill_from * unit, 1.5f);
        EXPECT_NEAR(fill_max, centre + c.fill_to * unit, 1.5f);
    }
    char tick_text[16];
    stavel::format_range_tick(12.0f, tick_text);
    EXPECT_STREQ(tick_text, "+12");
    stavel::format_range_tick(-0.2f, tick_text);
    EXPECT_STREQ(tick_text, "0");
}

// LEARN sets the bridge's request at the end of the frame; while the engine is armed the button
// reads LISTENING, and a click on it asks again.
TEST_F(StatusCard, LearnClickReachesTheBridge) {
    editor.frame();
    editor.click(editor.centre_of("LEARN", stavel::button_text_size_pt));
    EXPECT_TRUE(bridge.learn_request.exchange(false));
    EXPECT_FALSE(state.learn_requested);
    editor.frames(2);
    EXPECT_FALSE(bridge.learn_request.load()) << "one click, one request";

    Snapshot armed = stavel::placeholder_snapshot();
    armed.learn_armed = true;
    bridge.snapshot_ring.push(armed);
    editor.frame();
    EXPECT_FALSE(editor.find_text("LEARN", stavel::button_text_size_pt));
    editor.ui().move_mouse(ImVec2(560.0f, 18.0f));
    editor.frames(30);
    editor.click(editor.centre_of("LISTENING", stavel::button_text_size_pt));
    EXPECT_TRUE(bridge.learn_request.load());
    EXPECT_TRUE(editor.find_text("LISTENING", stavel::button_text_size_pt));
    EXPECT_TRUE(editor.calls().empty());
}

} // namespace
} // namespace stavel::test
