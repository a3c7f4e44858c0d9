/*
 * Checks the size, position, colour and input handling of the caption, readout, spacing and
 * labelled knob widgets, and the text of numbers with one decimal. A widget test makes its own
 * UiFixture, draws inside frame() and copies what it measured into locals, which are compared
 * after the frame. Tests that use the pointer draw one frame first, because the positions to aim
 * at are known only once the widget has been laid out. The number test calls its formatter
 * directly and needs no fixture.
 */
#include "ui/number_text.h"
#include "ui/widgets.h"
#include "ui_test_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace palette = ui::palette;
using ui::test::UiFixture;

// Colours of the vertices added by `draw`, which must add some.
template <typename Draw>
ImVector<ImU32> colours_painted_by(Draw&& draw) {
    // Each colour is kept once, in the order it was first painted, so a caller can check the
    // painting order by index. Call it only inside a frame body, where ImGui has a current window.
    ImVector<ImU32> colours;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // An index rather than a pointer, because the vertex buffer may move in memory as draw() makes
    // it grow.
    const int before = painter->VtxBuffer.Size;
    draw();
    for (int i = before; i < painter->VtxBuffer.Size; ++i)
        if (!colours.contains(painter->VtxBuffer[i].col)) colours.push_back(painter->VtxBuffer[i].col);
    return colours;
}

TEST(SectionLabel, ElevenPointMutedCaption) {
    UiFixture ui;
    float height = 0.0f;
    ImVector<ImU32> colours;
    ui.frame([&] {
        colours = colours_painted_by([] { ui::section_label("SPREAD OF THE LAST PARTS"); });
        // The height of the last item submitted, so nothing may be drawn between the label and
        // this line.
        height = ImGui::GetItemRectSize().y;
    });
    EXPECT_EQ(height, 11.0f);
    ASSERT_EQ(colours.Size, 1);
    EXPECT_EQ(colours[0], palette::text_muted);
}

TEST(Readout, CaptionValueThenTenPointsOfSpace) {
    UiFixture ui;
    float start = 0.0f;
    float end = 0.0f;
    ImVector<ImU32> colours;
    ui.frame([&] {
        start = ImGui::GetCursorPosY();
        colours = colours_painted_by([] { ui::readout("GAIN NOW", "+2.5 dB", palette::accent); });
        end = ImGui::GetCursorPosY();
    });
    const float spacing = 8.0f;
    // Caption 11, spacing 8, value 13, spacing 8 and the closing 10 make 50 points. The closing
    // space brings no third item spacing with it.
    EXPECT_EQ(end - start, 11.0f + spacing + 13.0f + spacing + 10.0f);
    ASSERT_EQ(colours.Size, 2);
    EXPECT_EQ(colours[0], palette::text_muted);
    EXPECT_EQ(colours[1], palette::accent);
}

TEST(VerticalSpace, AddsToTheItemSpacing) {
    UiFixture ui;
    float gap = 0.0f;
    ui.frame([&] {
        ImGui::TextUnformatted("a");
        const float after_text = ImGui::GetCursorPosY();
        ui::vertical_space(6.0f);
        gap = ImGui::GetCursorPosY() - after_text;
    });
    // The cursor had already passed the text's own item spacing when after_text was read, so
    // exactly 6 here means that the call adds no spacing of its own.
    EXPECT_EQ(gap, 6.0f);
}

// One labelled knob in the second of six table columns, as the controls card lays them out.
struct KnobColumn {
    float size = 72.0f;
    float value = 50.0f;
    float column_centre = 0.0f;
    ImVec2 group_min, group_max;
    ui::Interaction last;

    void operator()() {
        ImGui::SetCursorScreenPos(ImVec2(20, 40));
        // If the table is not shown, the measurements and the interaction of the previous frame
        // stay in place.
        if (!ImGui::BeginTable("controls", 6)) return;
        for (int column = 0; column < 6; ++column) {
            ImGui::TableNextColumn();
            if (column != 1) continue;
            // Measured before the knob is drawn, while the cursor is still at the column's left
            // edge and the whole width is available.
            column_centre = ImGui::GetCursorScreenPos().x + 0.5f * ImGui::GetContentRegionAvail().x;
            last = ui::labelled_knob("Amount", value, {0.0f, 100.0f}, 100.0f, " %", size, palette::accent);
            // The last item is expected to be the whole stack of knob, label and field, not the
            // field alone; the height check and the field positions below rely on that.
            group_min = ImGui::GetItemRectMin();
            group_max = ImGui::GetItemRectMax();
        }
        ImGui::EndTable();
    }
};

TEST(LabelledKnob, StacksKnobLabelAndFieldCentredInTheColumn) {
    struct Case {
        float size;
        float label_pt;
    };
    for (const Case c : {Case{72.0f, 12.0f}, Case{120.0f, 14.0f}}) {
        UiFixture ui(ImVec2(1200, 660));
        KnobColumn column;
        column.size = c.size;
        ui.frame(column);
        EXPECT_EQ(ui::knob_label_size_pt(c.size), c.label_pt);
        const float field_height = 16.0f + 2.0f * 6.0f;
        // For the 72 point knob this is 72 + 8 + 12 + 8 + 28 = 128 points, for the 120 point one
        // 120 + 8 + 14 + 8 + 28 = 178.
        EXPECT_FLOAT_EQ(column.group_max.y - column.group_min.y, c.size + 8.0f + c.label_pt + 8.0f + field_height);
        EXPECT_FLOAT_EQ(0.5f * (column.last.min.x + column.last.max.x), column.column_centre);
        EXPECT_FLOAT_EQ(column.last.max.x - column.last.min.x, c.size);
    }
}

TEST(LabelledKnob, FieldDragsATenthPerPointWithinTheRange) {
    UiFixture ui;
    KnobColumn column;
    ui.frame(column);
    // The field is the lowest part of the stack and 28 points high, so its middle lies 14 above
    // the bottom.
    const ImVec2 field(column.column_centre, column.group_max.y - 14.0f);
    column.value = 50.0f;
    ui.drag(field, ImVec2(field.x + 20.0f, field.y), 4, column);
    EXPECT_NEAR(column.value, 52.0f, 1e-4);
    // 600 points at a tenth each would add 60 to 52; the value has to stop at 100 instead of
    // reaching 112.
    ui.drag(field, ImVec2(field.x + 600.0f, field.y), 8, column);
    EXPECT_EQ(column.value, 100.0f);
}

TEST(LabelledKnob, KnobInsideReportsItsOwnInteraction) {
    UiFixture ui;
    KnobColumn column;
    ui.frame(column);
    const ImVec2 centre(0.5f * (column.last.min.x + column.last.max.x), 0.5f * (column.last.min.y + column.last.max.y));
    ui.move_mouse(centre);
    ui.frame(column);
    EXPECT_TRUE(column.last.hovered);
    // 180 points of travel cover the full range, so 36 points up are a fifth of it: 50 becomes 70.
    ui.drag(centre, ImVec2(centre.x, centre.y - 36.0f), 3, column);
    EXPECT_NEAR(column.value, 70.0f, 1e-4);
}

// The wheel works on the field as on the knob: a notch on Amount's field is 2 %.
TEST(LabelledKnob, WheelOnTheFieldStepsLikeTheKnob) {
    UiFixture ui;
    KnobColumn column;
    ui.frame(column);
    ui.move_mouse(ImVec2(column.column_centre, column.group_max.y - 14.0f));
    ui.frame(column);
    // ImGui clears the wheel at the end of a frame, so this notch counts once. The result still
    // arrives in the interaction that labelled_knob returns, although the pointer is on the field.
    ui.io().MouseWheel = -1.0f;
    ui.frame(column);
    EXPECT_EQ(column.value, 48.0f);
    EXPECT_TRUE(column.last.wheeled);
    EXPECT_TRUE(column.last.changed);
}

// While the knob is dragged its value shows beside it, clear of the knob and of the field below
// (which shows the same value) and of the pointer's path above; at the window's right edge it moves
// to the left side.
TEST(LabelledKnob, DragTooltipLeavesTheKnobAndItsFieldFree) {
    for (const float knob_x : {100.0f, 900.0f}) {
        UiFixture ui;
        float value = 50.0f;
        ui::Interaction knob;
        ImVec2 group_max;
        auto panel = [&] {
            ImGui::SetCursorScreenPos(ImVec2(knob_x, 300.0f));
            knob = ui::labelled_knob("Amount", value, {0.0f, 100.0f}, 100.0f, " %", 72.0f, palette::accent);
            group_max = ImGui::GetItemRectMax();
        };
        ui.frame(panel);
        const ImVec2 centre(0.5f * (knob.min.x + knob.max.x), 0.5f * (knob.min.y + knob.max.y));
        ui.move_mouse(centre);
        ui.wait(ui.io().MouseDoubleClickTime, panel);
        // The drag is spelled out here because UiFixture::drag releases the button at the end, and
        // the tooltip has to be examined while it is still held.
        ui.mouse_down(true);
        ui.frame(panel);
        for (int i = 1; i <= 4; ++i) {
            ui.move_mouse(ImVec2(centre.x, centre.y - 10.0f * static_cast<float>(i)));
            ui.frame(panel);
        }
        ui.frame(panel); // the tooltip window takes its size
        // The pointer rested during the last frame, so this also expects a drag to count as one
        // until release once the pointer has moved.
        ASSERT_TRUE(knob.dragged);
        const ImDrawList* tooltip = ui::window_draw_list("##Tooltip_00");
        ASSERT_NE(tooltip, nullptr);
        ASSERT_TRUE(ui::window_shown("##Tooltip_00"));
        // Starts from a real vertex; an empty box at the origin would stretch the result to the
        // window's corner.
        ui::test::Box box(tooltip->VtxBuffer[0].pos, tooltip->VtxBuffer[0].pos);
        for (const ImDrawVert& v : tooltip->VtxBuffer) box.Add(v.pos);
        const bool beside = box.Min.x >= knob.max.x || box.Max.x <= knob.min.x;
        EXPECT_TRUE(beside) << "at x " << knob_x << ": " << box.Min.x << ".." << box.Max.x;
        EXPECT_LE(box.Max.x, ui.io().DisplaySize.x);
        EXPECT_GT(box.Max.y, knob.min.y);
        EXPECT_LT(box.Min.y, knob.max.y) << "level with the knob, above its field (to " << group_max.y << ")";
        // Compares two truths: at 100 the tooltip must be on the right, at 900 it must not be,
        // which together with the check for beside leaves the left.
        EXPECT_EQ(knob_x < 500.0f, box.Min.x >= knob.max.x) << "right of the knob unless the window ends";
        ui.mouse_down(false);
        ui.frame(panel);
    }
}

// Values shown with one decimal: whatever rounds to zero from below is "0.0", with or without
// an explicit sign; everything else prints as printf has it.
TEST(NumberText, NoMinusSignOnZero) {
    struct Case {
        float value;
        bool sign;
        const char* expected;
    };
    // An explicit sign gives "+0.0" for a true zero, but a negative value that rounds to zero gets
    // no sign at all. -0.05f prints as "-0.1" because the nearest float lies slightly beyond
    // -0.05.
    const Case cases[] = {
        {-0.0f, false, "0.0"}, {-0.04f, false, "0.0"},   {-0.04f, true, "0.0"},
        {0.0f, true, "+0.0"},  {0.04f, false, "0.0"},    {-0.05f, true, "-0.1"},
        {2.5f, true, "+2.5"},  {-12.0f, false, "-12.0"}, {-0.0f, true, "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char text[16];
        const int length = ui::format_one_decimal(c.value, text, sizeof(text), c.sign);
        EXPECT_STREQ(text, c.expected);
        // The returned length leaves out the terminating null.
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
    }
}

} // namespace
