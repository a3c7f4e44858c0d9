// The parts history graph, checked on what it paints: with anti-aliasing off every shape is its
// exact polygon, so bars, out marks and the target line can be read back from the vertices by
// colour.

#include "editor_harness.h"

#include "history_card.h"
#include "history_legend.h"
#include "history_meters.h"
#include "history_parts.h"

#include <algorithm>
#include <map>

namespace stavel::test {
namespace {

using stavel::PartRecord;
using stavel::Snapshot;

const ui::test::Box plot(ImVec2(100.0f, 50.0f), ImVec2(740.0f, 350.0f)); // 640 x 300
// Derived from the plot: left 44 and right 12 points in, the meters' column of 64 inside that
// and 10 points between it and the slots; top 46 and bottom 26 points in.
constexpr float x0 = 144.0f, x1 = 654.0f, top = 96.0f, y0 = 324.0f;
constexpr float meters_x0 = 664.0f, meters_x1 = 728.0f;
constexpr float slot_w = (x1 - x0) / 32.0f;
constexpr float h = y0 - top;

constexpr ImU32 bar_over_gate = IM_COL32(184, 191, 204, 115); // premultiplied (83, 86, 92, 115)
constexpr ImU32 target_line = IM_COL32(255, 1, 96, 128);      // premultiplied (128, 1, 48, 128)
constexpr ImU32 own_target = IM_COL32(255, 1, 96, 170);
constexpr ImU32 quiet_marker = IM_COL32(96, 101, 112, 255);
constexpr ImU32 held_back = IM_COL32(232, 233, 236, 255);
constexpr ImU32 gate_line = IM_COL32(120, 126, 138, 200);
constexpr ImU32 meter_in = IM_COL32(184, 191, 204, 150);
constexpr ImU32 meter_out = IM_COL32(255, 1, 96, 230);

// Untextured shapes of one colour between the plot's top and bottom lines, each slot's vertices
// as one box (the meters' column counts as slots 32 and up); the legend above is left out.
std::map<int, ui::test::Box> boxes_by_slot(const ImDrawList& painter, ImU32 colour) {
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    std::map<int, ui::test::Box> boxes;
    for (const ImDrawVert& v : painter.VtxBuffer) {
        if (v.col != colour || v.uv.x != white.x || v.uv.y != white.y) continue;
        if (v.pos.y < top - 2.0f || v.pos.y > y0 + 2.0f) continue;
        const int slot = static_cast<int>(std::floor((v.pos.x - x0) / slot_w));
        auto [it, inserted] = boxes.try_emplace(slot, v.pos, v.pos);
        if (!inserted) it->second.Add(v.pos);
    }
    return boxes;
}

class HistoryGraph : public ::testing::Test {
protected:
    ui::test::UiFixture ui;

    void SetUp() override {
        ImGuiStyle& style = ImGui::GetStyle();
        style.AntiAliasedLines = false;
        style.AntiAliasedFill = false;
        style.AntiAliasedLinesUseTex = false;
    }

    const ImDrawList& paint(float target_lufs, const Snapshot& snapshot, stavel::HistoryLook look = {}) {
        ui.frame([&] {
            stavel::paint_history(*ImGui::GetWindowDrawList(), {plot.Min, plot.Max}, target_lufs, snapshot, look);
        });
        return ui.window_draw_list();
    }
};

// A part levelled toward -14 LUFS.
PartRecord levelled(float in, float gain, stavel::QuietRun quiet_before = {}) {
    return {in, gain, -14.0f, quiet_before};
}

// The same, numbered and perhaps held back by Range.
PartRecord numbered(float in, float gain, uint32_t number, bool range_held_it = false) {
    return {in, gain, -14.0f, {}, number, range_held_it};
}

Snapshot parts(std::vector<PartRecord> records) {
    Snapshot s;
    s.part_count = records.size();
    std::copy(records.begin(), records.end(), s.history.begin());
    return s;
}

float y_of(float lufs) { return y0 - std::clamp((lufs + 42.0f) / 42.0f, 0.0f, 1.0f) * h; }

TEST_F(HistoryGraph, GeometryOfThePlot) {
    const stavel::HistoryGeometry g = stavel::history_geometry({plot.Min, plot.Max});
    EXPECT_FLOAT_EQ(g.x0, x0);
    EXPECT_FLOAT_EQ(g.x1, x1);
    EXPECT_FLOAT_EQ(g.meters_x0, meters_x0);
    EXPECT_FLOAT_EQ(g.meters_x1, meters_x1);
    EXPECT_FLOAT_EQ(g.top, top);
    EXPECT_FLOAT_EQ(g.y0, y0);
    EXPECT_FLOAT_EQ(g.y(-42.0f), y0);
    EXPECT_FLOAT_EQ(g.y(0.0f), top);
    EXPECT_FLOAT_EQ(g.y(-50.0f), y0) << "quieter stays at the bottom";
    EXPECT_FLOAT_EQ(g.y(3.0f), top) << "louder stays at the top";
    EXPECT_FLOAT_EQ(g.slot_x(0, 1), x0 + 31.0f * slot_w) << "one part: the rightmost slot";
    EXPECT_FLOAT_EQ(g.slot_x(0, 32), x0) << "full: the oldest at the left";
}

TEST_F(HistoryGraph, NoPartsLeavesScaleTargetAndAMessage) {
    const auto muted_vertices = [](const ImDrawList& painter) {
        return std::count_if(painter.VtxBuffer.begin(), painter.VtxBuffer.end(),
                             [](const ImDrawVert& v) { return v.col == ui::palette::text_muted; });
    };
    const auto with_a_part = muted_vertices(paint(-14.0f, parts({levelled(-20.0f, 6.0f)})));
    const ImDrawList& painter = paint(-14.0f, parts({}));
    EXPECT_GT(muted_vertices(painter), with_a_part) << "a message in the empty plot";
    EXPECT_TRUE(boxes_by_slot(painter, bar_over_gate).empty());
    EXPECT_TRUE(boxes_by_slot(painter, quiet_marker).empty());
    EXPECT_TRUE(boxes_by_slot(painter, ui::palette::accent).empty()) << "no out marks";
    EXPECT_FALSE(boxes_by_slot(painter, target_line).empty());
    EXPECT_FALSE(boxes_by_slot(painter, IM_COL32(32, 35, 40, 255)).empty()) << "scale lines";
}

// One part: a bar from its loudness down to the bottom line over the middle 60 % of the rightmost
// slot, and a 3-point out mark at its loudness plus gain over the middle 80 %.
TEST_F(HistoryGraph, OnePartSitsInTheRightmostSlot) {
    const ImDrawList& painter = paint(-14.0f, parts({levelled(-20.0f, 6.0f)}));
    const auto bars = boxes_by_slot(painter, bar_over_gate);
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars.begin()->first, 31);
    const ui::test::Box bar = bars.begin()->second;
    const float x = x0 + 31.0f * slot_w;
    EXPECT_NEAR(bar.Min.x, x + 0.2f * slot_w, 0.01f);
    EXPECT_NEAR(bar.Max.x, x + 0.8f * slot_w, 0.01f);
    EXPECT_NEAR(bar.Min.y, y_of(-20.0f), 0.01f);
    EXPECT_NEAR(bar.Max.y, y0, 0.01f);

    const auto marks = boxes_by_slot(painter, ui::palette::accent);
    ASSERT_EQ(marks.size(), 1u);
    const ui::test::Box mark = marks.at(31);
    // ImGui strokes lines through pixel centres: half a point right and down.
    EXPECT_NEAR(mark.Min.x, x + 0.1f * slot_w + 0.5f, 0.01f);
    EXPECT_NEAR(mark.Max.x, x + 0.9f * slot_w + 0.5f, 0.01f);
    EXPECT_NEAR(mark.GetCenter().y, y_of(-14.0f) + 0.5f, 0.01f);
    EXPECT_NEAR(mark.GetHeight(), 3.0f, 0.01f);
}

// Thirty-two parts fill every slot, oldest at the left; loudness beyond the scale stays at its
// edges.
TEST_F(HistoryGraph, FullHistoryOldestFirst) {
    std::vector<PartRecord> records;
    for (int k = 0; k < 32; ++k) records.push_back(levelled(-40.0f + float(k), 2.0f));
    records[6] = levelled(-50.0f, 0.0f); // under the scale: no bar at all, not even a sliver
    records[7] = levelled(3.0f, -1.0f);  // over it: up to the top line
    const ImDrawList& painter = paint(-14.0f, parts(records));

    const auto bars = boxes_by_slot(painter, bar_over_gate);
    const auto marks = boxes_by_slot(painter, ui::palette::accent);
    ASSERT_EQ(bars.size(), 31u);
    ASSERT_EQ(marks.size(), 32u);
    EXPECT_EQ(bars.count(6), 0u);
    EXPECT_NEAR(bars.at(7).Min.y, top, 0.01f);
    for (int k : {0, 12, 31}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(bars.at(k).Min.x, x0 + (float(k) + 0.2f) * slot_w, 0.01f);
        EXPECT_NEAR(bars.at(k).Min.y, y_of(records[k].loudness_in), 0.01f);
        EXPECT_NEAR(marks.at(k).GetCenter().y, y_of(records[k].loudness_in + 2.0f) + 0.5f, 0.01f);
    }
    EXPECT_TRUE(boxes_by_slot(painter, own_target).empty()) << "every part was levelled toward -14";
}

// A run of parts under the gate takes no slot: one thin line at the boundary between the parts it
// came between, and one at the plot's right end for a run since the newest part.
TEST_F(HistoryGraph, QuietRunsAreThinMarkersBetweenParts) {
    Snapshot s = parts({levelled(-20.0f, 6.0f), levelled(-18.0f, 4.0f, {12, -200.7f}), levelled(-16.0f, 2.0f)});
    s.quiet_since = {32, -200.7f};
    const ImDrawList& painter = paint(-14.0f, s);
    EXPECT_EQ(boxes_by_slot(painter, bar_over_gate).size(), 3u) << "the three parts keep their slots";
    std::vector<ui::test::Box> markers;
    for (const ImDrawVert& v : painter.VtxBuffer) {
        if (v.col != quiet_marker || v.pos.y < top) continue; // not the legend's sample
        if (markers.empty() || std::fabs(markers.back().Min.x - v.pos.x) > 2.0f) markers.emplace_back(v.pos, v.pos);
        else markers.back().Add(v.pos);
    }
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NEAR(markers[0].Min.x, std::floor(x0 + 30.0f * slot_w), 0.01f) << "between the first two parts";
    EXPECT_NEAR(markers[0].GetWidth(), 1.0f, 0.01f);
    // ImGui strokes lines through pixel centres: from the plot's top to its bottom line.
    EXPECT_NEAR(markers[0].Min.y, top + 0.5f, 0.01f);
    EXPECT_NEAR(markers[0].Max.y, y0 + 0.5f, 0.01f);
    EXPECT_NEAR(markers[1].Min.x, std::floor(x1), 0.01f) << "after the newest";
}

// A part levelled toward another target than the one in force shows its own as a short line
// across its slot, and its out mark sits on that line.
TEST_F(HistoryGraph, OlderPartsShowTheirOwnTarget) {
    const ImDrawList& painter = paint(-20.0f, parts({levelled(-26.0f, 12.0f), {-26.0f, 6.0f, -20.0f, {}}}));
    const auto own = boxes_by_slot(painter, own_target);
    ASSERT_FALSE(own.empty());
    ui::test::Box line = own.begin()->second;
    for (const auto& [slot, box] : own) line.Add(box);
    EXPECT_NEAR(line.GetCenter().y, y_of(-14.0f) + 0.5f, 0.01f);
    EXPECT_NEAR(line.Min.x, x0 + 30.05f * slot_w + 0.5f, 0.01f);
    EXPECT_NEAR(line.GetWidth(), 0.9f * slot_w, 0.01f);
    EXPECT_NEAR(boxes_by_slot(painter, ui::palette::accent).at(30).GetCenter().y, y_of(-14.0f) + 0.5f, 0.01f);
}

// A part Range held back gets a small arrow beside its out mark, pointing to where the target
// was: above a part left under it, below one left over it; other parts get none.
TEST_F(HistoryGraph, HeldBackPartsPointToTheTarget) {
    const ImDrawList& painter = paint(
        -14.0f, parts({numbered(-30.0f, 12.0f, 1, true), numbered(0.0f, -12.0f, 2, true), numbered(-20.0f, 6.0f, 3)}));
    const auto arrows = boxes_by_slot(painter, held_back);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_LT(arrows.at(29).Max.y, y_of(-18.0f) - 1.5f) << "over the mark of the part left at -18 LUFS";
    EXPECT_GT(arrows.at(30).Min.y, y_of(-12.0f) + 1.5f) << "under the mark of the part left at -12 LUFS";
    EXPECT_NEAR(arrows.at(29).GetCenter().x, x0 + 29.5f * slot_w, 0.01f);
}

// The gate is a dashed line across the slots at its loudness; one under the scale lies on the
// bottom line.
TEST_F(HistoryGraph, GateLineAtTheGate) {
    for (const auto& [gate, y] : {std::pair{-30.0f, std::floor(y_of(-30.0f))}, {-48.0f, std::floor(y0)}}) {
        SCOPED_TRACE(gate);
        stavel::HistoryLook look;
        look.gate_db = gate;
        const auto dashes = boxes_by_slot(paint(-14.0f, parts({}), look), gate_line);
        ASSERT_GE(dashes.size(), 30u) << "across the slots";
        for (const auto& [slot, box] : dashes) {
            EXPECT_NEAR(box.GetCenter().y, y + 0.5f, 0.01f);
            EXPECT_LT(slot, 32) << "not into the meters";
        }
    }
}

// The meters beside the slots rise from the bottom line to the momentary loudness of the input
// and of the output on the plot's scale; silence leaves them empty.
TEST_F(HistoryGraph, MetersShowTheLoudnessNowOnThePlotsScale) {
    Snapshot s = parts({});
    s.momentary_in_lufs = -24.0f;
    s.momentary_out_lufs = -14.0f;
    const ImDrawList& painter = paint(-14.0f, s);
    // A bar is wider than a slot: each meter's boxes make one.
    const auto bar = [&](ImU32 colour) {
        const auto boxes = boxes_by_slot(painter, colour);
        EXPECT_FALSE(boxes.empty());
        ui::test::Box all = boxes.empty() ? ui::test::Box(ImVec2(), ImVec2()) : boxes.begin()->second;
        for (const auto& [slot, box] : boxes) all.Add(box);
        return all;
    };
    const ui::test::Box in_bar = bar(meter_in), out_bar = bar(meter_out);
    EXPECT_NEAR(in_bar.Min.y, y_of(-24.0f), 0.01f);
    EXPECT_NEAR(out_bar.Min.y, y_of(-14.0f), 0.01f) << "level with the target line";
    EXPECT_NEAR(in_bar.Max.y, y0, 0.01f);
    EXPECT_GE(in_bar.Min.x, meters_x0);
    EXPECT_LT(in_bar.Max.x, out_bar.Min.x);
    EXPECT_LE(out_bar.Max.x, meters_x1);

    s.momentary_in_lufs = s.momentary_out_lufs = -INFINITY;
    const ImDrawList& silent = paint(-14.0f, s);
    EXPECT_TRUE(boxes_by_slot(silent, meter_in).empty());
    EXPECT_TRUE(boxes_by_slot(silent, meter_out).empty());

    char text[16];
    const std::pair<float, const char*> values[] = {{-14.24f, "-14.2"},
                                                    {-0.04f, "0.0"},
                                                    {-80.0f, "\xE2\x80\x94"},
                                                    {-INFINITY, "\xE2\x80\x94"},
                                                    {NAN, "\xE2\x80\x94"}};
    for (const auto& [lufs, shown] : values) {
        stavel::format_meter_value(lufs, text);
        EXPECT_STREQ(text, shown) << lufs;
    }
}

// The legend names every kind of mark, over the parts and clear of the meters: at 11 points in
// the default window, a size smaller in the narrowest.
TEST(HistoryLegend, NamesEveryMarkBesideTheMeters) {
    for (const auto& [width, text_pt] :
         {std::pair{980.0f, stavel::legend_text_pt}, {900.0f, stavel::legend_small_text_pt}}) {
        SCOPED_TRACE(width);
        stavel::PluginParams params;
        stavel::EditorBridge bridge;
        stavel::EditorState state = stavel::create_editor_state();
        EditorHarness editor{params, bridge, state, ImVec2(width, 660.0f)};
        editor.frame();
        const float meters_left = editor.find_text(stavel::meters_caption, stavel::meter_text_pt)->Min.x;
        for (const stavel::LegendItem& item : stavel::legend_items) {
            const std::optional<ui::test::Box> text = editor.find_text(item.text, text_pt);
            ASSERT_TRUE(text) << item.text;
            EXPECT_LT(text->Max.x, meters_left) << item.text;
        }
    }
}

// The gate's label sits beside the plot at its line, and gives way to the target's when the two
// lines are close.
TEST(HistoryLabels, GateLabelGivesWayToTheTarget) {
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    EditorHarness editor{params, bridge, state};
    const auto gate_label_shown = [&](float target, float gate) {
        params[stavel::param_target].set_normalized((target + 40.0f) / 40.0f);
        params[stavel::param_gate].set_normalized((gate + 60.0f) / 40.0f);
        editor.frame();
        return editor.find_text("GATE", 10.0f).has_value();
    };
    EXPECT_TRUE(gate_label_shown(-14.0f, -48.0f));
    EXPECT_TRUE(gate_label_shown(-14.0f, -30.0f));
    EXPECT_FALSE(gate_label_shown(-40.0f, -48.0f)) << "the target at -40 lies next to the gate under the scale";
    EXPECT_FALSE(gate_label_shown(-30.0f, -29.0f));
}

// Under the slots: the newest part's number, marked, and every fourth part's where it leaves
// room.
TEST(HistoryLabels, NumbersUnderTheSlotsAndTheNewestMarked) {
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    EditorHarness editor{params, bridge, state};
    Snapshot s = stavel::placeholder_snapshot();
    s.part_count = 10;
    for (uint32_t k = 0; k < 10; ++k) s.history[k] = numbered(-20.0f, 6.0f, 91 + k);
    bridge.snapshot_ring.push(s);
    editor.frame();
    const float size = stavel::slot_label_text_pt;
    EXPECT_EQ(editor.text_colour("100", size), ui::palette::text_strong) << "the newest";
    EXPECT_EQ(editor.text_colour("96", size), ui::palette::text_muted);
    EXPECT_TRUE(editor.find_text("92", size));
    EXPECT_FALSE(editor.find_text("99", size));
    EXPECT_FALSE(editor.find_text("97", size));
    EXPECT_LT(editor.find_text("96", size)->Max.x, editor.find_text("100", size)->Min.x);
}

// Hovering a slot names its part, hovering a marker its run of quiet parts; empty slots and the
// margins name nothing. Silence is called silent, never by the power floor's number.
TEST_F(HistoryGraph, PointerFindsItsPartOrQuietRun) {
    const stavel::HistoryGeometry g = stavel::history_geometry({plot.Min, plot.Max});
    Snapshot two = parts({levelled(-20.0f, 6.0f), levelled(-50.0f, 2.0f, {3, -65.04f})});
    two.quiet_since = {40, -200.7f};
    using Hover = stavel::HistoryHover;
    const auto at = [&](float slots) { return stavel::history_hover_at(g, x0 + slots * slot_w, two); };
    const std::pair<float, Hover> cases[] = {
        {31.5f, {Hover::Part, 1}},     {30.5f, {Hover::Part, 0}},     {31.1f, {Hover::Quiet, 1}},
        {30.9f, {Hover::Quiet, 1}},    {31.95f, {Hover::Quiet, 2}},   {30.1f, {Hover::Part, 0}},
        {29.5f, {Hover::Nothing, -1}}, {-0.1f, {Hover::Nothing, -1}},
    };
    for (const auto& [slots, expected] : cases) {
        SCOPED_TRACE(slots);
        const Hover hover = at(slots);
        EXPECT_EQ(hover.kind, expected.kind);
        EXPECT_EQ(hover.index, expected.index);
    }
    EXPECT_EQ(stavel::history_part_at(g, x0 + 29.5f * slot_w, two), -1) << "an empty slot";
    EXPECT_EQ(stavel::history_part_at(g, x0 - 1.0f, two), -1) << "the scale labels";

    char text[stavel::details_text_capacity];
    stavel::format_part_details(two.history[1], text);
    EXPECT_STREQ(text, "part 0\nin -50.0 LUFS\nout -48.0 LUFS\ngain +2.0 dB\ntarget -14.0 LUFS");
    stavel::format_part_details(numbered(-30.0f, 12.0f, 7, true), text);
    EXPECT_STREQ(text, "part 7\nin -30.0 LUFS\nout -18.0 LUFS\ngain +12.0 dB\ntarget -14.0 LUFS\nheld back by Range");
    stavel::format_quiet_details(stavel::quiet_run_before(two, 2), text);
    EXPECT_STREQ(text, "silent \xC2\xB7 40 parts\nthe gain was kept");
    stavel::format_quiet_details({1, -200.7f}, text);
    EXPECT_STREQ(text, "silent \xC2\xB7 1 part\nthe gain was kept");
    stavel::format_quiet_details(stavel::quiet_run_before(two, 1), text);
    EXPECT_STREQ(text, "under the gate \xC2\xB7 3 parts\nthe loudest -65.0 LUFS\nthe gain was kept");
}

// The empty plot asks for the bass, unless parts come from MIDI notes while the input plays:
// then it says the notes are missing, until a part (even one under the gate) has come.
TEST(HistoryLook, MissingMidiNotes) {
    struct Case {
        const char* what;
        stavel::Segment segment;
        stavel::Source source;
        bool input_heard;
        uint64_t parts;
        uint32_t quiet_parts;
        bool midi_missing;
    };
    using stavel::Segment;
    using stavel::Source;
    const Case cases[] = {
        {"playing, no notes", Segment::Notes, Source::Midi, true, 0, 0, true},
        {"nothing playing", Segment::Notes, Source::Midi, false, 0, 0, false},
        {"a part came", Segment::Notes, Source::Midi, true, 1, 0, false},
        {"a quiet part came", Segment::Notes, Source::Midi, true, 0, 1, false},
        {"notes from the audio", Segment::Notes, Source::Audio, true, 0, 0, false},
        {"parts on the grid", Segment::Grid, Source::Midi, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stavel::Settings settings;
        settings.segment = c.segment;
        settings.source = c.source;
        settings.bypass = true;
        Snapshot snapshot = stavel::placeholder_snapshot();
        snapshot.input_heard = c.input_heard;
        snapshot.part_count = c.parts;
        snapshot.quiet_since.parts = c.quiet_parts;
        const stavel::HistoryLook look = stavel::history_look(settings, snapshot);
        EXPECT_EQ(look.midi_missing, c.midi_missing);
        EXPECT_TRUE(look.bypassed);
    }
}

TEST(HistoryLook, EmptyPlotNamesTheMissingNotes) {
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    EditorHarness editor{params, bridge, state};
    params[stavel::param_segment].set_index(0);
    params[stavel::param_source].set_index(1);
    Snapshot snapshot = stavel::placeholder_snapshot();
    snapshot.input_heard = true;
    bridge.snapshot_ring.push(snapshot);
    editor.frame();
    EXPECT_TRUE(editor.find_text(stavel::no_midi_plot_text, 12.0f));
    EXPECT_FALSE(editor.find_text(stavel::empty_plot_text, 12.0f));

    snapshot.input_heard = false;
    bridge.snapshot_ring.push(snapshot);
    editor.frame();
    EXPECT_TRUE(editor.find_text(stavel::empty_plot_text, 12.0f));
}

// "Target" at −40 LUFS: the line lies 2/42 of the plot height above the bottom line, across the
// plot, at half the accent's opacity.
TEST_F(HistoryGraph, TargetLineAtItsHeight) {
    for (const float target : {-40.0f, -14.0f, 0.0f}) {
        SCOPED_TRACE(target);
        const ImDrawList& painter = paint(target, parts({}));
        const auto pieces = boxes_by_slot(painter, target_line);
        ASSERT_FALSE(pieces.empty());
        ui::test::Box line = pieces.begin()->second;
        for (const auto& [slot, box] : pieces) line.Add(box);
        // On the whole point at or above its loudness, so that it stays one crisp pixel row.
        EXPECT_NEAR(line.GetCenter().y, std::floor(y0 - (target + 42.0f) / 42.0f * h) + 0.5f, 0.01f);
        EXPECT_NEAR(line.Min.x, x0 + 0.5f, 0.01f);
        EXPECT_NEAR(line.Max.x, meters_x1 + 0.5f, 0.01f) << "on through the meters";
    }
    EXPECT_NEAR(y_of(-40.0f), y0 - 2.0f / 42.0f * h, 1e-4f);
}

namespace tooltip {

// What the tooltip window painted in the last frame: the box around its vertices.
std::optional<ui::test::Box> tooltip_box() {
    const ImDrawList* painter = ui::window_draw_list("##Tooltip_00");
    if (!painter || !ui::window_shown("##Tooltip_00") || painter->VtxBuffer.Size == 0) return std::nullopt;
    ui::test::Box box(painter->VtxBuffer[0].pos, painter->VtxBuffer[0].pos);
    for (const ImDrawVert& v : painter->VtxBuffer) box.Add(v.pos);
    return box;
}

// Every vertex and index the last frame handed the renderer, as bytes.
std::vector<unsigned char> frame_bytes() {
    std::vector<unsigned char> bytes;
    const ImDrawData& data = *ImGui::GetDrawData();
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        const auto* vertices = reinterpret_cast<const unsigned char*>(list.VtxBuffer.Data);
        bytes.insert(bytes.end(), vertices,
                     vertices + sizeof(ImDrawVert) * static_cast<std::size_t>(list.VtxBuffer.Size));
        const auto* indices = reinterpret_cast<const unsigned char*>(list.IdxBuffer.Data);
        bytes.insert(bytes.end(), indices, indices + sizeof(ImDrawIdx) * static_cast<std::size_t>(list.IdxBuffer.Size));
    }
    return bytes;
}

} // namespace tooltip

// A part's numbers go beside its slot, level with the plot's top: right of it, or left of it
// where the window ends; never over the slot, always inside the window.
TEST(HistoryDetails, BesideTheSlotInsideTheWindow) {
    const Snapshot three = parts({numbered(-20.0f, 6.0f, 1), numbered(-24.0f, 10.0f, 2), numbered(-18.0f, 4.0f, 3)});
    const stavel::HistoryGeometry g = stavel::history_geometry({plot.Min, plot.Max});
    char details[stavel::details_text_capacity];
    stavel::format_part_details(three.history[2], details);
    const float newest_left = g.slot_x(2, 3), newest_right = newest_left + g.slot_w;
    for (const float window_width : {980.0f, 700.0f}) {
        SCOPED_TRACE(window_width);
        ui::test::UiFixture ui(ImVec2(window_width, 400.0f));
        const auto show = [&] {
            stavel::place_details(g, {stavel::HistoryHover::Part, 2}, three, details);
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(details);
            ImGui::EndTooltip();
        };
        ui.wait(0.1f, show);
        const std::optional<ui::test::Box> box = tooltip::tooltip_box();
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->Min.y, g.top, 1.5f); // within its outline's anti-aliasing
        EXPECT_GE(box->Min.x, 0.0f);
        EXPECT_LE(box->Max.x, window_width);
        EXPECT_LE(box->Max.y, 400.0f);
        if (window_width == 980.0f) EXPECT_NEAR(box->Min.x, newest_right + stavel::details_gap_pt, 1.5f);
        else EXPECT_NEAR(box->Max.x, newest_left - stavel::details_gap_pt, 1.5f);
    }
}

// The pointer moving within one slot draws the same frame, tooltip and all; into the next slot,
// the tooltip follows.
TEST(HistoryDetails, StayPutWhileThePointerMovesWithinTheSlot) {
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    stavel::take_snapshot(state,
                          parts({numbered(-20.0f, 6.0f, 97), numbered(-24.0f, 10.0f, 98), numbered(-18.0f, 4.0f, 99)}));
    EditorHarness editor{params, bridge, state};
    editor.frame();
    // The newest part's number lies centred under its slot; the plot is above it.
    const ImVec2 label = editor.centre_of("99", stavel::slot_label_text_pt);
    const auto rest_at = [&](float dx) {
        editor.hover(ImVec2(label.x + dx, label.y - 60.0f));
        editor.frames(3);
    };
    rest_at(-3.0f);
    const std::optional<ui::test::Box> first = tooltip::tooltip_box();
    ASSERT_TRUE(first) << "the part's numbers are shown " << label.x << ", " << label.y;
    EXPECT_GT(first->Min.x, label.x) << "beside the slot, not over it";
    const std::vector<unsigned char> shown = tooltip::frame_bytes();
    rest_at(3.0f);
    EXPECT_TRUE(tooltip::frame_bytes() == shown) << "the same frame";

    rest_at(-20.0f); // over the part before it
    const std::optional<ui::test::Box> moved = tooltip::tooltip_box();
    ASSERT_TRUE(moved);
    EXPECT_LT(moved->Min.x, first->Min.x);
}

} // namespace
} // namespace stavel::test
