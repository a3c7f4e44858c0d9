#include "ui/knob_geometry.h"
#include "ui/imgui_access.h"
#include "ui/widgets.h"
#include "ui_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace palette = ui::palette;
using ui::KnobRange;
using ui::test::UiFixture;

const ImVec2 knob_top_left(100.0f, 100.0f);
constexpr float knob_size = 72.0f;
// The top left corner plus half the size, 100 + 36; change it along with the two constants above.
const ImVec2 knob_centre(136.0f, 136.0f);

// One knob at a fixed place, as a panel would draw it every frame.
struct KnobPanel {
    float value = 0.0f;
    KnobRange range{0.0f, 100.0f};
    float default_value = 0.0f;
    // Overwritten in each frame, so flags such as clicked or changed must be read before the next
    // frame runs.
    ui::Interaction last;

    // Being callable, the panel itself is passed as the frame body. It is passed by reference, so
    // its value carries over from frame to frame.
    void operator()() {
        ImGui::SetCursorScreenPos(knob_top_left);
        last = ui::knob("gain", value, range, default_value, knob_size, palette::accent);
    }
};

TEST(KnobGeometry, ProportionsOfTheSquare) {
    // Relative to the track, the arc lies 1.5 points inside, the body 7 inside and the focus ring
    // 2 outside. The pointer runs from 35% of the cap radius to 2 points short of the cap's edge.
    const ui::KnobGeometry g = ui::knob_geometry(ImVec2(10, 20), 72.0f);
    EXPECT_FLOAT_EQ(g.centre.x, 46.0f);
    EXPECT_FLOAT_EQ(g.centre.y, 56.0f);
    EXPECT_FLOAT_EQ(g.track_radius, 33.12f);
    EXPECT_FLOAT_EQ(g.arc_radius, 31.62f);
    EXPECT_FLOAT_EQ(g.body_radius, 26.12f);
    EXPECT_FLOAT_EQ(g.cap_radius, 0.74f * 26.12f);
    EXPECT_FLOAT_EQ(g.pointer_inner, 0.35f * 0.74f * 26.12f);
    EXPECT_FLOAT_EQ(g.pointer_outer, 0.74f * 26.12f - 2.0f);
    EXPECT_FLOAT_EQ(g.focus_radius, 35.12f);
}

TEST(KnobGeometry, PointerSweepsFromLowerLeftThroughTopToLowerRight) {
    struct Case {
        float value;
        float cos, sin; // screen direction, y down
    };
    // The sine and cosine of 45°. With y pointing down, lower left has a negative cosine and a
    // positive sine.
    const float diag = std::sqrt(0.5f);
    const Case cases[] = {
        {-40.0f, -diag, diag}, // min: lower left
        {-20.0f, 0.0f, -1.0f}, // middle: straight up
        {0.0f, diag, diag},    // max: lower right
        {-90.0f, -diag, diag}, // below the range: drawn at min
        {+5.0f, diag, diag},   // above: drawn at max
    };
    // The value −20 is (−20 + 40) / 40 = 0.5 of this range, which is halfway through the sweep and
    // so straight up.
    const KnobRange range{-40.0f, 0.0f};
    for (const Case& c : cases) {
        // Comparing cosine and sine instead of the angle accepts 45° and 405° as the same
        // direction.
        const float angle = ui::knob_pointer_angle_rad(ui::knob_fraction(c.value, range));
        EXPECT_NEAR(std::cos(angle), c.cos, 1e-5) << c.value;
        EXPECT_NEAR(std::sin(angle), c.sin, 1e-5) << c.value;
    }
}

TEST(KnobGeometry, ArcIsThirtyThreePointsFromTheStartOverTheValuesShare) {
    const auto full = ui::knob_arc_points(ImVec2(0, 0), 10.0f, 1.0f);
    const auto half = ui::knob_arc_points(ImVec2(0, 0), 10.0f, 0.5f);
    ASSERT_EQ(full.size(), 33u);
    const float diag = 10.0f * std::sqrt(0.5f);
    EXPECT_NEAR(full.front().x, -diag, 1e-4); // lower left
    EXPECT_NEAR(full.front().y, diag, 1e-4);
    EXPECT_NEAR(full.back().x, diag, 1e-4); // lower right
    EXPECT_NEAR(full.back().y, diag, 1e-4);
    EXPECT_NEAR(half.back().x, 0.0f, 1e-4); // top
    EXPECT_NEAR(half.back().y, -10.0f, 1e-4);
    for (const ImVec2& p : full) // all on the circle, equally spaced angles
        EXPECT_NEAR(std::hypot(p.x, p.y), 10.0f, 1e-4);
    EXPECT_NEAR(std::hypot(full[1].x - full[0].x, full[1].y - full[0].y),
                std::hypot(full[32].x - full[31].x, full[32].y - full[31].y), 1e-4);
}

TEST(Knob, DraggingUpNinetyPointsMovesHalfTheRangeAndShiftATenth) {
    struct Case {
        bool shift;
        float expected;
    };
    // A full range takes 180 points of travel, so 90 points add 50 to 25, or 5 with Shift. Neither
    // result reaches the limit, so clamping cannot hide a wrong rate.
    for (const Case c : {Case{false, 75.0f}, Case{true, 30.0f}}) {
        UiFixture ui;
        KnobPanel panel;
        panel.value = 25.0f;
        ui.shift(c.shift);
        ui.drag(knob_centre, ImVec2(knob_centre.x, knob_centre.y - 90.0f), 9, panel);
        EXPECT_NEAR(panel.value, c.expected, 1e-3) << "shift " << c.shift;
    }
}

TEST(Knob, DraggingClampsToTheRangeAndDownLowersTheValue) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = 50.0f;
    // The pointer ends outside the display, at y = 136 − 400 = −264, and the knob still follows
    // because it stays active while the button is held.
    ui.drag(knob_centre, ImVec2(knob_centre.x, knob_centre.y - 400.0f), 8, panel);
    EXPECT_EQ(panel.value, 100.0f);
    ui.drag(knob_centre, ImVec2(knob_centre.x + 30.0f, knob_centre.y + 36.0f), 4, panel); // sideways is ignored
    // 36 of 180 points is a fifth of the range, so 100 falls to 80. The overshoot of the first
    // drag leaves no debt to work off.
    EXPECT_NEAR(panel.value, 80.0f, 1e-3);
}

TEST(Knob, ReportsHoverActivityAndChangesFrameByFrame) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = 10.0f;
    // The frames are stepped by hand here, since drag() would run past the states checked in
    // between.
    ui.move_mouse(ImVec2(10, 10));
    ui.frame(panel);
    EXPECT_FALSE(panel.last.hovered);
    ui.move_mouse(knob_centre);
    ui.frame(panel);
    EXPECT_TRUE(panel.last.hovered);
    EXPECT_FALSE(panel.last.active);
    ui.mouse_down(true);
    ui.frame(panel);
    EXPECT_TRUE(panel.last.active);
    EXPECT_FALSE(panel.last.changed);
    ui.frame(panel); // held still: nothing changes
    EXPECT_FALSE(panel.last.changed);
    EXPECT_FALSE(panel.last.dragged);
    ui.move_mouse(ImVec2(knob_centre.x, knob_centre.y - 18.0f));
    ui.frame(panel);
    EXPECT_TRUE(panel.last.changed);
    EXPECT_TRUE(panel.last.dragged);
    // 18 of 180 points is a tenth of the range: 10 + 10 = 20.
    EXPECT_NEAR(panel.value, 20.0f, 1e-4);
    ui.mouse_down(false);
    // The pointer, at y = 118, is still over the knob on release, so it is the movement that rules
    // out a click.
    ui.frame(panel);
    EXPECT_FALSE(panel.last.active);
    EXPECT_FALSE(panel.last.clicked); // a drag is not a click
}

TEST(Knob, DoubleClickResetsToTheDefaultAndASingleClickDoesNot) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = 3.0f;
    panel.default_value = 0.0f;
    ui.click(knob_centre, panel);
    EXPECT_EQ(panel.value, 3.0f);
    EXPECT_TRUE(panel.last.clicked);
    ui.move_mouse(knob_centre);
    // This press comes two frames after the first one, well within ImGui's double-click time. The
    // reset happens on the press, without waiting for the release.
    ui.mouse_down(true);
    ui.frame(panel);
    EXPECT_TRUE(panel.last.double_clicked);
    EXPECT_TRUE(panel.last.changed);
    EXPECT_EQ(panel.value, 0.0f);
}

TEST(Knob, KeysStepInTheValuesUnitsWhileFocused) {
    struct Case {
        float start;
        ImGuiKey key;
        bool shift;
        float expected;
    };
    // Steps are fixed amounts: 1 for an arrow, 10 for a page key, and a tenth of either with
    // Shift. Page Down with Shift therefore takes −48 to −49.
    const Case cases[] = {
        {-48.0f, ImGuiKey_UpArrow, false, -47.0f}, // 1 dB, not a share of the 40 dB range
        {-48.0f, ImGuiKey_RightArrow, false, -47.0f}, {-48.0f, ImGuiKey_UpArrow, true, -47.9f}, // Shift: 0.1
        {-48.0f, ImGuiKey_DownArrow, false, -49.0f},  {-48.0f, ImGuiKey_LeftArrow, true, -48.1f},
        {-20.5f, ImGuiKey_UpArrow, false, -20.0f},                                                 // stops at max
        {-20.0f, ImGuiKey_UpArrow, false, -20.0f},    {-59.5f, ImGuiKey_DownArrow, false, -60.0f}, // stops at min
        {-48.0f, ImGuiKey_PageUp, false, -38.0f},     {-48.0f, ImGuiKey_PageDown, true, -49.0f},   // ten steps
        {-25.0f, ImGuiKey_PageUp, false, -20.0f},                                                  // stops at max
        {-48.0f, ImGuiKey_Home, false, -60.0f},       {-48.0f, ImGuiKey_End, false, -20.0f},       // the ends
    };
    for (const Case& c : cases) {
        // A fresh context for each case keeps focus, Shift and the pointer from leaking into the
        // next.
        UiFixture ui;
        KnobPanel panel;
        panel.range = {-60.0f, -20.0f};
        panel.value = c.start;
        ui.click(knob_centre, panel); // pressing takes keyboard focus
        // Stops here if focus is missing, since the keys would then do nothing and the value check
        // would mislead.
        ASSERT_TRUE(panel.last.focused);
        ui.move_mouse(ImVec2(5, 5)); // focus stays when the pointer leaves
        ui.shift(c.shift);
        // A tap spans two frames with the key down in the first, and must give exactly one step.
        ui.tap_key(c.key, panel);
        EXPECT_NEAR(panel.value, c.expected, 1e-5) << c.start << " key " << c.key << " shift " << c.shift;
    }
}

TEST(Knob, ArrowKeysDoNothingWithoutFocus) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = 50.0f;
    ui.move_mouse(knob_centre); // hovering is not focus
    ui.tap_key(ImGuiKey_UpArrow, panel);
    EXPECT_FALSE(panel.last.focused);
    EXPECT_EQ(panel.value, 50.0f);
}

TEST(Knob, KeepsFocusAndStepsWhenKeyboardNavigationIsOn) {
    UiFixture ui;
    // With this flag ImGui itself uses the arrow keys to move between items, so Down could take
    // focus to the knob below.
    ui.io().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    KnobPanel first;
    KnobPanel second;
    first.value = second.value = 50.0f;
    auto panel = [&] {
        first();
        // The second knob is drawn directly, because calling its panel would place it over the
        // first with the same label.
        ImGui::SetCursorScreenPos(ImVec2(100, 250));
        second.last = ui::knob("other", second.value, second.range, 0.0f, knob_size, palette::accent);
    };
    ui.click(knob_centre, panel);
    for (int i = 0; i < 3; ++i) ui.tap_key(ImGuiKey_DownArrow, panel);
    // Three taps of one unit each, with none lost to navigation.
    EXPECT_EQ(first.value, 47.0f);
    EXPECT_TRUE(first.last.focused);
    EXPECT_FALSE(second.last.focused);
    EXPECT_EQ(second.value, 50.0f);
}

// A knob is focused by a click, never by Tab: its field is the tab stop (labelled_knob).
TEST(Knob, TabPassesABareKnobBy) {
    UiFixture ui;
    KnobPanel first;
    KnobPanel second;
    auto panel = [&] {
        ui::tab_onward_from_focus(); // as the editor does before its first item
        first();
        ImGui::SetCursorScreenPos(ImVec2(100, 250));
        second.last = ui::knob("other", second.value, second.range, 0.0f, knob_size, palette::accent);
    };
    ui.frame(panel);
    ui.tap_key(ImGuiKey_Tab, panel);
    EXPECT_FALSE(first.last.focused);
    EXPECT_FALSE(second.last.focused);
    ui.click(knob_centre, panel);
    EXPECT_TRUE(first.last.focused);
}

// One wheel notch moves a step that suits the range, a tenth of it with Shift but never below the
// 0.1 the fields show: the six knobs' ranges.
TEST(KnobWheel, StepSuitsTheRange) {
    struct Case {
        KnobRange range;
        float step;
        float fine_step;
    };
    for (const Case c :
         {Case{{-40.0f, 0.0f}, 1.0f, 0.1f}, Case{{0.0f, 100.0f}, 2.0f, 0.2f}, Case{{0.0f, 24.0f}, 0.5f, 0.1f},
          Case{{20.0f, 300.0f}, 5.0f, 0.5f}, Case{{-60.0f, -20.0f}, 1.0f, 0.1f}, Case{{-12.0f, 12.0f}, 0.5f, 0.1f}}) {
        EXPECT_FLOAT_EQ(ui::knob_wheel_step(c.range, false), c.step) << c.range.min << ".." << c.range.max;
        EXPECT_FLOAT_EQ(ui::knob_wheel_step(c.range, true), c.fine_step) << c.range.min << ".." << c.range.max;
    }
}

// Notches land on multiples of the step in their direction and stop at the ends of the range.
TEST(KnobWheel, NotchesLandOnMultiplesOfTheStep) {
    const KnobRange from{20.0f, 300.0f}; // step 5
    struct Case {
        float value;
        float notches;
        bool fine;
        float expected;
    };
    for (const Case c :
         {Case{37.0f, 1.0f, false, 40.0f}, Case{37.0f, -1.0f, false, 35.0f}, Case{40.0f, 2.0f, false, 50.0f},
          Case{40.0f, -1.0f, false, 35.0f}, Case{298.0f, 3.0f, false, 300.0f}, Case{22.0f, -1.0f, false, 20.0f},
          Case{37.2f, 1.0f, true, 37.5f}, Case{5.0f, 1.0f, false, 20.0f}}) {
        EXPECT_FLOAT_EQ(ui::knob_wheel_value(c.value, c.notches, from, c.fine), c.expected)
            << c.value << " notches " << c.notches << " fine " << c.fine;
    }
    EXPECT_EQ(ui::knob_wheel_value(-13.9f, 1.0f, {-40.0f, 0.0f}, true), -13.8f) << "the float nearest the tenth";
}

// The wheel turns the knob under the pointer, notch by notch, and says so.
TEST(KnobWheel, TurnsTheKnobUnderThePointer) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = 50.0f;
    ui.move_mouse(knob_centre);
    ui.frame(panel);
    ui.io().MouseWheel = 1.0f;
    ui.frame(panel);
    EXPECT_EQ(panel.value, 52.0f);
    EXPECT_TRUE(panel.last.wheeled);
    ui.io().MouseWheel = -0.5f; // a touchpad's half notches add up
    ui.frame(panel);
    EXPECT_EQ(panel.value, 52.0f);
    ui.io().MouseWheel = -0.5f;
    ui.frame(panel);
    EXPECT_EQ(panel.value, 50.0f);
    ui.move_mouse(ImVec2(400.0f, 400.0f));
    ui.frame(panel);
    ui.io().MouseWheel = 1.0f;
    ui.frame(panel);
    EXPECT_EQ(panel.value, 50.0f) << "not under the pointer";
    EXPECT_FALSE(panel.last.wheeled);
}

TEST(Knob, OutOfRangeValueIsLeftAloneUntilTouched) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = 150.0f; // set elsewhere, e.g. by automation outside the editor's range
    ui.move_mouse(knob_centre);
    ui.frame(panel);
    ui.mouse_down(true); // a press without movement is not an edit
    ui.frame(panel);
    ui.frame(panel);
    ui.mouse_down(false);
    ui.frame(panel);
    EXPECT_EQ(panel.value, 150.0f);
    // Two frames down by 9 points each: the first lands inside the range at max, the second moves on.
    ui.drag(knob_centre, ImVec2(knob_centre.x, knob_centre.y + 18.0f), 2, panel);
    // 9 points are worth 5 units. The first frame gives 145, clamped to 100, and the second gives
    // 95; clamping before subtracting would end at 90.
    EXPECT_NEAR(panel.value, 95.0f, 1e-4);
}

// Vertices the knob adds to the draw list with `value` on 0..100.
int knob_vertex_count(float value, bool focused) {
    UiFixture ui;
    KnobPanel panel;
    panel.value = value;
    if (focused) ui.click(knob_centre, panel);
    // Moves the pointer away in both variants, so hover effects cannot add to the difference
    // between them.
    ui.move_mouse(ImVec2(5, 5));
    int before = 0;
    int after = 0;
    // Counting around the panel call leaves out whatever the window draws for itself.
    ui.frame([&] {
        before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        panel();
        after = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    });
    return after - before;
}

TEST(Knob, ValueArcAndFocusRingAppearOnlyWhenDue) {
    const int at_min = knob_vertex_count(0.0f, false);
    // The arc appears from a fraction of 0.001 upwards, so these two values sit on either side of
    // that limit.
    const int below_threshold = knob_vertex_count(0.09f, false); // f = 0.0009
    const int at_threshold = knob_vertex_count(0.1f, false);     // f = 0.001
    const int at_max = knob_vertex_count(100.0f, false);
    const int out_of_range = knob_vertex_count(150.0f, false);
    EXPECT_EQ(below_threshold, at_min);
    EXPECT_GT(at_threshold, at_min);
    // The arc takes as many vertices for a tiny share as for the full sweep, so counts can be
    // compared for equality.
    EXPECT_EQ(at_max, at_threshold);
    EXPECT_EQ(out_of_range, at_max);
    EXPECT_GT(knob_vertex_count(0.0f, true), at_min); // focus ring
}

} // namespace
