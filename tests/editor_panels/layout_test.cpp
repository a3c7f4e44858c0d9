// The editor's layout fits its window: at the default 980 x 660 and at the smallest size the
// corner handle allows, 900 x 620, in notes and grid mode, nothing runs past the window's edges
// or into the margin beside them, and the header's two groups keep apart; extra height goes to
// the parts history.

#include "editor_harness.h"

#include "controls_card.h"
#include "draw_editor.h"
#include "history_meters.h"
#include "layout.h"
#include "status_card.h"

namespace stavel::test {
namespace {

using stavel::param_segment;
using stavel::param_source;

struct LayoutCase {
    const char* name;
    ImVec2 size;
    bool grid_mode;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class Layout : public ::testing::TestWithParam<LayoutCase> {
protected:
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
};

TEST_P(Layout, FitsTheWindow) {
    const LayoutCase& c = GetParam();
    params[param_segment].set_normalized(c.grid_mode ? 1.0f : 0.0f);
    params[param_source].set_normalized(1.0f); // MIDI: the longer notes status
    stavel::Snapshot busy = stavel::placeholder_snapshot();
    busy.latency_samples = 8264;
    busy.tempo_bpm = 128.0;
    busy.host_transport = true;
    busy.spread_in = 12.3f;
    busy.spread_out = 10.4f;
    busy.gain_now_db = -12.0f;
    busy.learn_armed = true;
    bridge.snapshot_ring.push(busy);

    EditorHarness editor(params, bridge, state, c.size);
    editor.frame();
    const ImVec2 extent = editor.content_max();
    EXPECT_LE(extent.x, c.size.x);
    EXPECT_LE(extent.y, c.size.y);

    // Nothing touches the window's sides: the content keeps a margin from them.
    EXPECT_LE(extent.x, c.size.x - stavel::window_margin_pt);

    // The hint line sits at the bottom, inset as the cards' contents are, with no empty band under
    // it; every help text fits on it, clear of the corner handle (16 points square).
    const std::optional<ui::test::Box> hint = editor.find_text(stavel::intro_text, ui::body_text_size_pt);
    ASSERT_TRUE(hint);
    EXPECT_GE(hint->Min.x, stavel::window_margin_pt + 14.0f);
    EXPECT_LE(hint->Min.x, stavel::window_margin_pt + 16.0f);
    EXPECT_GT(hint->Max.y, c.size.y - 24.0f);
    std::vector<const char*> hints{stavel::intro_text, stavel::learn_help_text, stavel::grid_help_text};
    for (const stavel::KnobSpec& knob : stavel::knob_specs) hints.push_back(knob.help);
    for (const char* text : hints) {
        const float width = ui::text_size(text, ui::body_text_size_pt).x;
        EXPECT_LE(hint->Min.x + width, c.size.x - 16.0f) << text;
    }

    // Left group of the header (name and subtitle) ends before the right group starts.
    const std::optional<ui::test::Box> subtitle = editor.find_text("SWITCH-UP LEVELLER", 12.0f);
    const std::optional<ui::test::Box> parts_from = editor.find_text("PARTS FROM", 11.0f);
    ASSERT_TRUE(subtitle && parts_from);
    EXPECT_LT(subtitle->Max.x, parts_from->Min.x);
    const std::optional<ui::test::Box> bypass = editor.find_text("BYPASS", stavel::button_text_size_pt);
    ASSERT_TRUE(bypass);
    EXPECT_LE(bypass->Max.x + ImGui::GetStyle().FramePadding.x, c.size.x - stavel::window_margin_pt);
    const std::optional<ui::test::Box> title = editor.find_text("STAVEL", 26.0f, ui::FontFamily::Medium);
    ASSERT_TRUE(title);
    EXPECT_GE(title->Min.y, stavel::window_margin_pt);
}

// Grid mode gives up the space under its grid row, and half the space between knob, label and
// field, only where it would not fit otherwise: at 900 x 620, not at 980 x 660.
TEST(GridLayout, TightensOnlyWhereItMustFit) {
    struct Gaps {
        float grid_row_to_label;
        float label_to_field;
    };
    const auto gaps = [](ImVec2 size) {
        stavel::PluginParams params;
        stavel::EditorBridge bridge;
        stavel::EditorState state = stavel::create_editor_state();
        params[param_segment].set_normalized(1.0f);
        EditorHarness editor(params, bridge, state, size);
        editor.frame();
        const float label = editor.centre_of("Target", 12.0f).y;
        return Gaps{label - editor.centre_of("ONE PART EVERY", 11.0f).y,
                    editor.centre_of("-14.0 LUFS", ui::body_text_size_pt).y - label};
    };
    const Gaps roomy = gaps(ImVec2(980, 660));
    const Gaps tight = gaps(ImVec2(900, 620));
    EXPECT_FLOAT_EQ(roomy.label_to_field - tight.label_to_field, 4.0f);
    // The roomy window also centres the knobs in the height it has to spare.
    EXPECT_GE(roomy.grid_row_to_label - tight.grid_row_to_label, 8.0f + 4.0f);
}

// A taller window gives its height to the parts history: the plot grows from the top down, the
// controls card keeps its height and the hint line stays at the bottom.
TEST(BodyRow, TakesTheHeightToSpare) {
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    params[param_segment].set_normalized(0.0f);
    struct Marks {
        float plot_top, plot_bottom, label, field, hint;
    };
    const auto marks = [&](ImVec2 size) {
        EditorHarness editor(params, bridge, state, size);
        editor.frame();
        return Marks{editor.centre_of(stavel::meters_caption, stavel::meter_text_pt).y,
                     editor.centre_of(stavel::meter_in_label, stavel::meter_text_pt).y,
                     editor.centre_of("Target", 12.0f).y, // a fixed distance below the knob
                     editor.centre_of("-14.0 LUFS", ui::body_text_size_pt).y,
                     editor.centre_of(stavel::intro_text, ui::body_text_size_pt).y};
    };
    const Marks before = marks(ImVec2(980, 720));
    const Marks after = marks(ImVec2(980, 780));
    EXPECT_FLOAT_EQ(after.plot_top, before.plot_top);
    EXPECT_FLOAT_EQ(after.plot_bottom - before.plot_bottom, 60.0f) << "the plot takes the 60 points";
    EXPECT_FLOAT_EQ(after.field - after.label, before.field - before.label);
    EXPECT_FLOAT_EQ(after.hint - after.label, before.hint - before.label) << "the controls card keeps its height";
    EXPECT_FLOAT_EQ(after.hint - before.hint, 60.0f);
}

// The first frame of a window is already laid out as the next ones are: the body row knows the
// controls card's height before the card is drawn, in both modes and with grid mode's tighter
// spacing in the smallest window.
TEST(BodyRow, FirstFrameNeedsNoSecond) {
    for (const LayoutCase c : {LayoutCase{"notes", ImVec2(900, 620), false}, LayoutCase{"grid", ImVec2(900, 620), true},
                               LayoutCase{"roomy grid", ImVec2(980, 660), true}}) {
        SCOPED_TRACE(c.name);
        stavel::PluginParams params;
        stavel::EditorBridge bridge;
        stavel::EditorState state = stavel::create_editor_state();
        params[param_segment].set_normalized(c.grid_mode ? 1.0f : 0.0f);
        EditorHarness editor(params, bridge, state, c.size);
        editor.frame();
        const float first = editor.centre_of(stavel::meter_in_label, stavel::meter_text_pt).y;
        EXPECT_FALSE(state.snapshot_changed) << "no frame asked for";
        editor.frame();
        EXPECT_FLOAT_EQ(editor.centre_of(stavel::meter_in_label, stavel::meter_text_pt).y, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Layout,
                         ::testing::Values(LayoutCase{"Default980x660Notes", ImVec2(980, 660), false},
                                           LayoutCase{"Default980x660Grid", ImVec2(980, 660), true},
                                           LayoutCase{"Smallest900x620Notes", ImVec2(900, 620), false},
                                           LayoutCase{"Smallest900x620Grid", ImVec2(900, 620), true}),
                         [](const ::testing::TestParamInfo<LayoutCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace stavel::test
