// The editor's layout fits its window: at the default 980 x 660 and at the smallest size the
// corner handle allows, 900 x 620, in notes and grid mode, nothing runs past the window's edges
// and the header's two groups keep apart.

#include "editor_harness.h"

#include "controls_card.h"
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

    // Every help text fits on the hint line, clear of the corner handle (16 points square).
    std::vector<const char*> hints{stavel::intro_text, stavel::learn_help_text, stavel::grid_help_text};
    for (const stavel::KnobSpec& knob : stavel::knob_specs) hints.push_back(knob.help);
    for (const char* hint : hints) {
        const float width = ui::text_size(hint, ui::body_text_size_pt).x;
        EXPECT_LE(width, c.size.x - 16.0f) << hint;
    }

    // Left group of the header (name and subtitle) ends before the right group starts.
    const std::optional<ui::test::Box> subtitle = editor.find_text("SWITCH-UP LEVELLER", 12.0f);
    const std::optional<ui::test::Box> parts_from = editor.find_text("PARTS FROM", 11.0f);
    ASSERT_TRUE(subtitle && parts_from);
    EXPECT_LT(subtitle->Max.x, parts_from->Min.x);
    const std::optional<ui::test::Box> bypass = editor.find_text("BYPASS", stavel::button_text_size_pt);
    ASSERT_TRUE(bypass);
    EXPECT_LE(bypass->Max.x, c.size.x);
}

// Grid mode gives up the space under its grid row, and half the space between knob, label and
// field, only where it would not fit otherwise: at 900 x 620, not at 980 x 660.
TEST(GridLayout, TightensOnlyWhereItMustFit) {
    const auto gap = [](ImVec2 size) {
        stavel::PluginParams params;
        stavel::EditorBridge bridge;
        stavel::EditorState state = stavel::create_editor_state();
        params[param_segment].set_normalized(1.0f);
        EditorHarness editor(params, bridge, state, size);
        editor.frame();
        return editor.centre_of("Target", 12.0f).y - editor.centre_of("ONE PART EVERY", 11.0f).y;
    };
    EXPECT_FLOAT_EQ(gap(ImVec2(980, 660)) - gap(ImVec2(900, 620)), 8.0f + 4.0f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Layout,
                         ::testing::Values(LayoutCase{"Default980x660Notes", ImVec2(980, 660), false},
                                           LayoutCase{"Default980x660Grid", ImVec2(980, 660), true},
                                           LayoutCase{"Smallest900x620Notes", ImVec2(900, 620), false},
                                           LayoutCase{"Smallest900x620Grid", ImVec2(900, 620), true}),
                         [](const ::testing::TestParamInfo<LayoutCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace stavel::test
