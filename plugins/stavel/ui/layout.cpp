/*
 * Places and draws the shared layout pieces by moving ImGui's cursor. A CentredRow hands out
 * positions from its two ends, and the caller draws each item at the cursor left there; the row's
 * destructor then claims its height, so widgets meant to go below it must wait until it is out of
 * scope. selectable_label adds its own item, reads pointer and keyboard for it, and paints the
 * frame and text straight into the draw list.
 */
#include "layout.h"

#include "ui/fonts.h"
#include "ui/imgui_access.h"
#include "ui/palette.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace stavel {

// The padding is counted on both sides here and used again as the text's offset when painting, so
// the two must stay in step for the text to sit centred.
ImVec2 selectable_label_size(const char* text) {
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 label = ui::text_size(text, button_text_size_pt);
    return ImVec2(label.x + 2.0f * padding.x, label.y + 2.0f * padding.y);
}

ButtonResult selectable_label(const char* id, const char* text, bool selected) {
    ButtonResult result;
    // Never the item a newly shown window focuses by itself: focus follows the user. A tab stop:
    // Tab reaches every button, and Enter then presses it.
    const ui::ItemSlot item = ui::add_tab_stop(id, selectable_label_size(text));
    // An item that isn't visible reports no click, hover or focus, and nothing is painted for it.
    if (!item.visible) return result;
    // Reached with Tab: show the focus ring, which ImGui leaves off for tab stops.
    if (ui::tabbed_to(item.id)) ui::show_focus_ring();

    const ui::Press press = ui::press_behaviour(item, true);
    const bool hovered = press.hovered;
    const bool held = press.held;
    result.clicked = press.released_on_it;
    result.hovered = hovered;
    result.focused = ui::has_keyboard_focus(item.id);
    // Enter presses the focused button: Space stays with the host (its transport).
    if (result.focused && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
        result.clicked = true;
    result.hovered_seconds = hovered ? ui::hovered_seconds(item.id) : 0.0f;

    // Framed in every state, so that an unselected button still reads as a button.
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImVec2 min = item.min;
    const ImVec2 max = item.max;
    const float radius = ui::widget_corner_radius_pt;
    // The order of the cases sets the priority: pressed wins over selected, and selected over
    // hovered, so a selected button doesn't change its fill under the pointer. Dragging off a held
    // button drops the pressed look.
    ImU32 fill = ui::palette::idle_fill;
    ImU32 outline = ui::palette::border;
    if (held && hovered) {
        fill = ui::palette::pressed_fill;
        outline = ui::palette::accent;
    } else if (selected) {
        fill = ui::palette::selection_fill;
        outline = ui::palette::accent;
    } else if (hovered) {
        fill = ui::palette::hover_fill;
        outline = ui::palette::hover_border;
    }
    painter.AddRectFilled(min, max, fill, radius);
    painter.AddRect(min, max, outline, radius, 0, 1.0f);
    ui::paint_focus_ring(min, max, item.id);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    ui::paint_text(&painter, ImVec2(min.x + padding.x, min.y + padding.y), text, button_text_size_pt,
                   ui::palette::text_strong);
    return result;
}

float text_height(float text_size_pt) { return ui::text_size("Ag", text_size_pt).y; }

CentredRow::CentredRow(float height) : height_(height) {
    start_ = ImGui::GetCursorScreenPos();
    top_ = start_.y;
    left_x_ = start_.x;
    right_x_ = start_.x + ImGui::GetContentRegionAvail().x;
}

// Placing items leaves the cursor somewhere inside the row, so it is put back to the start before
// one Dummy of the row's height is submitted. The max keeps the width from going negative when
// items from the right have passed the row's left edge.
CentredRow::~CentredRow() {
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy(ImVec2(std::max(0.0f, right_x_ - start_.x), height_));
}

ImVec2 CentredRow::place_left(ImVec2 size) {
    // Rounded down to a whole coordinate so that text stays sharp: in a row 30 high starting at
    // 100, an item 13 high goes to 108 rather than 108.5.
    const ImVec2 at(left_x_, std::floor(top_ + 0.5f * (height_ - size.y)));
    left_x_ += size.x + ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorScreenPos(at);
    return at;
}

ImVec2 CentredRow::place_right(ImVec2 size) {
    // The width comes off before the position is taken and the spacing after it. With the right
    // end at 400, an item 60 wide and a spacing of 8, the item starts at 340 and the next one ends
    // at 332.
    right_x_ -= size.x;
    const ImVec2 at(right_x_, std::floor(top_ + 0.5f * (height_ - size.y)));
    right_x_ -= ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorScreenPos(at);
    return at;
}

void vertical_separator_right(CentredRow& row) {
    // Placed like any other item, so the theme's item spacing is added on both sides of these 6
    // points.
    const ImVec2 at = row.place_right(ImVec2(separator_spacing_pt, row.height()));
    const float x = std::floor(at.x + 0.5f * separator_spacing_pt); // AddLine centres it on the pixel
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, row.top()), ImVec2(x, row.top() + row.height()), ui::palette::border,
                                        1.0f);
}

void horizontal_separator() {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float y = std::floor(at.y + 0.5f * separator_spacing_pt);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(at.x + width, y), ui::palette::border, 1.0f);
    // The line itself is not an item; this Dummy is what moves the layout past it.
    ImGui::Dummy(ImVec2(width, separator_spacing_pt));
}

} // namespace stavel
