#include "ui/widgets.h"

#include "ui/fonts.h"
#include "ui/number_text.h"
#include "ui/value_field.h"

#include "ui/imgui_access.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {
namespace {

// Knob colours that are not in the palette: the body and cap shading and their outlines.
constexpr ImU32 knob_shadow = IM_COL32(0, 0, 0, 140);
constexpr ImU32 knob_body_top = IM_COL32(78, 82, 90, 255);
constexpr ImU32 knob_body_bottom = IM_COL32(28, 30, 34, 255);
constexpr ImU32 knob_body_outline = IM_COL32(10, 11, 12, 255);
constexpr ImU32 knob_cap_top = IM_COL32(44, 47, 52, 255);
constexpr ImU32 knob_cap_bottom = IM_COL32(33, 35, 40, 255);
constexpr ImU32 knob_cap_outline = IM_COL32(255, 255, 255, 22);

constexpr float knob_arc_stroke_pt = 2.5f;
constexpr float knob_pointer_stroke_pt = 2.0f;
constexpr float knob_shadow_drop_pt = 2.0f;
constexpr float knob_min_visible_fraction = 0.001f; // below this no value arc is drawn
constexpr float knob_modulation_stroke_pt = 1.5f;
constexpr float knob_modulation_inset_pt = 3.5f;
constexpr ImU32 knob_modulation_colour = palette::text_strong;

bool key_pressed(ImGuiKey key, bool repeat = true) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat); }

bool any_key_pressed(ImGuiKey first, ImGuiKey second) { return key_pressed(first) || key_pressed(second); }

// `modulated_fraction` below 0: the host modulates nothing.
void paint_knob(ImDrawList& painter, const KnobGeometry& g, float fraction, float modulated_fraction, bool focused,
                ImU32 accent) {
    const auto track = knob_arc_points(g.centre, g.arc_radius, 1.0f);
    painter.AddPolyline(track.data(), knob_arc_point_count, palette::track, ImDrawFlags_None, knob_arc_stroke_pt);
    if (fraction >= knob_min_visible_fraction) {
        const auto arc = knob_arc_points(g.centre, g.arc_radius, fraction);
        painter.AddPolyline(arc.data(), knob_arc_point_count, accent, ImDrawFlags_None, knob_arc_stroke_pt);
    }

    painter.AddCircleFilled(ImVec2(g.centre.x, g.centre.y + knob_shadow_drop_pt), g.body_radius + 1.0f, knob_shadow);
    gradient_disc(&painter, g.centre, g.body_radius, knob_body_top, knob_body_bottom);
    painter.AddCircle(g.centre, g.body_radius, knob_body_outline, 0, 1.0f);
    // Host modulation: a thinner arc between the body and the track, from the set value to where
    // the modulation takes it (over the body's shadow, so it shows all round).
    if (modulated_fraction >= 0.0f && std::fabs(modulated_fraction - fraction) >= knob_min_visible_fraction) {
        const auto arc =
            knob_arc_points_between(g.centre, g.arc_radius - knob_modulation_inset_pt, fraction, modulated_fraction);
        painter.AddPolyline(arc.data(), knob_arc_point_count, knob_modulation_colour, ImDrawFlags_None,
                            knob_modulation_stroke_pt);
    }
    gradient_disc(&painter, g.centre, g.cap_radius, knob_cap_top, knob_cap_bottom);
    painter.AddCircle(g.centre, g.cap_radius, knob_cap_outline, 0, 1.0f);

    const float angle_rad = knob_pointer_angle_rad(fraction);
    const ImVec2 direction(std::cos(angle_rad), std::sin(angle_rad));
    painter.AddLine(ImVec2(g.centre.x + g.pointer_inner * direction.x, g.centre.y + g.pointer_inner * direction.y),
                    ImVec2(g.centre.x + g.pointer_outer * direction.x, g.centre.y + g.pointer_outer * direction.y),
                    palette::text_strong, knob_pointer_stroke_pt);

    if (focused) painter.AddCircle(g.centre, g.focus_radius, accent, 0, 1.0f);
}

// Moves the tooltip that shows a dragged knob's value beside the knob, vertically centred on it:
// right of it, or left where the window ends. Below the knob is its field, which shows the same
// value; above it the pointer travels.
void place_drag_tooltip(const Interaction& knob, const char* shown) {
    constexpr float gap_pt = 6.0f;
    const float width = ImGui::CalcTextSize(shown).x + 2.0f * ImGui::GetStyle().WindowPadding.x;
    const float centre_y = 0.5f * (knob.min.y + knob.max.y);
    const bool right = knob.max.x + gap_pt + width <= ImGui::GetIO().DisplaySize.x;
    ImGui::SetNextWindowPos(ImVec2(right ? knob.max.x + gap_pt : knob.min.x - gap_pt, centre_y), ImGuiCond_Always,
                            ImVec2(right ? 0.0f : 1.0f, 0.5f));
}

// Width of `number` as the field prints it (one decimal) in the current font.
float number_width(float number) {
    char digits[32];
    const int length = format_one_decimal(number, digits, sizeof(digits));
    return ImGui::CalcTextSize(digits, digits + std::clamp(length, 0, static_cast<int>(sizeof(digits)) - 1)).x;
}

// Moves the cursor so an item `width` wide is centred in the column starting at `column_x`.
void centre_next_item(float column_x, float column_width, float width) {
    ImGui::SetCursorPosX(column_x + std::max(0.0f, 0.5f * (column_width - width)));
}

} // namespace

bool wheel_steps(ImGuiID id, float& value, KnobRange range) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel == 0.0f) return false;
    // Notches in fractions (touchpads) add up to whole ones; a turn the other way starts afresh.
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID key = item_key(id, "wheel");
    float turned = storage.GetFloat(key, 0.0f);
    turned = (turned * io.MouseWheel < 0.0f ? 0.0f : turned) + io.MouseWheel;
    const float whole = std::trunc(turned);
    storage.SetFloat(key, turned - whole);
    if (whole == 0.0f) return false;
    const float before = value;
    value = knob_wheel_value(value, whole, range, io.KeyShift);
    return value != before;
}

Interaction knob(const char* id, float& value, KnobRange range, float default_value, float size_pt, ImU32 accent,
                 const float* modulated) {
    IM_ASSERT(range.min < range.max && "a knob needs min < max");
    Interaction result;
    // 1. Allocate the square, sensing clicks and drags; focused by a click, passed by Tab (its field
    // is the tab stop). Not a default focus: a knob must not take the arrow keys before the user
    // chose it.
    const ItemSlot item = add_click_focusable(id, ImVec2(size_pt, size_pt));
    result.id = item.id;
    result.min = item.min;
    result.max = item.max;
    if (!item.visible) return result;
    const ImVec2 top_left = item.min;

    // 2. Pressing it takes keyboard focus.
    const Press press = press_behaviour(item, false);
    const bool held = press.held;
    const bool just_pressed = press.just_pressed;
    const ImGuiIO& io = ImGui::GetIO();
    result.hovered = press.hovered;
    result.active = held;
    result.dragged = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    result.clicked = press.released_on_it &&
                     io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold;
    result.double_clicked = press.hovered && io.MouseDoubleClicked[ImGuiMouseButton_Left];
    result.focused = has_keyboard_focus(item.id);

    const float before = value;
    // 3. Drag: every point of movement since the press counts; the press frame's own movement
    // happened before the knob was held. The dragged value is kept apart from `value`, which the
    // caller may round between frames: fine drags of a fraction of the shown step still add up.
    // A still pointer leaves an out-of-range value alone.
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID drag_key = item_key(item.id, "drag");
    if (just_pressed) storage.SetFloat(drag_key, value);
    if (held && !just_pressed && io.MouseDelta.y != 0.0f) {
        const float dragged =
            knob_dragged_value(storage.GetFloat(drag_key, value), io.MouseDelta.y, range, io.KeyShift);
        storage.SetFloat(drag_key, dragged);
        value = dragged;
    }
    // 4. Double-click, or Ctrl with a click, resets.
    if (result.double_clicked || (just_pressed && io.KeyCtrl)) {
        value = default_value;
        storage.SetFloat(drag_key, value);
    }
    // 5. Arrow keys step while focused, and are kept from moving keyboard navigation away; the
    // wheel steps while the pointer is on it.
    // Page Up and Page Down take ten steps; Home and End go to the ends of the range.
    if (result.focused) {
        const bool up = any_key_pressed(ImGuiKey_UpArrow, ImGuiKey_RightArrow);
        const bool down = any_key_pressed(ImGuiKey_DownArrow, ImGuiKey_LeftArrow);
        const bool page_up = key_pressed(ImGuiKey_PageUp);
        const bool page_down = key_pressed(ImGuiKey_PageDown);
        const bool home = key_pressed(ImGuiKey_Home, false);
        const bool end = key_pressed(ImGuiKey_End, false);
        if (up || down) value = knob_stepped_value(value, up, down, range, io.KeyShift);
        if (page_up || page_down)
            value = knob_stepped_value(value, page_up, page_down, range, io.KeyShift, knob_page_steps);
        if (home) value = range.min;
        if (end) value = range.max;
        if (up || down || page_up || page_down || home || end) keep_navigation_keys();
    }
    if (press.hovered && !held) result.wheeled = wheel_steps(item.id, value, range);
    result.changed = value != before;
    if (result.changed) mark_edited(item.id);

    // 6. Paint with the value as it now is.
    const float modulated_fraction = modulated != nullptr ? knob_fraction(*modulated, range) : -1.0f;
    paint_knob(*ImGui::GetWindowDrawList(), knob_geometry(top_left, size_pt), knob_fraction(value, range),
               modulated_fraction, result.focused, accent);
    return result;
}

float knob_label_size_pt(float size_pt) { return size_pt > 100.0f ? 14.0f : 12.0f; }

Interaction labelled_knob(const char* label, float& value, KnobRange range, float default_value, const char* unit,
                          float size_pt, ImU32 accent, const float* modulated) {
    ImGui::PushID(label);
    ImGui::BeginGroup();
    const float column_x = ImGui::GetCursorPosX();
    const float column_width = ImGui::GetContentRegionAvail().x;

    centre_next_item(column_x, column_width, size_pt);
    Interaction result = knob("##knob", value, range, default_value, size_pt, accent, modulated);

    const float label_pt = knob_label_size_pt(size_pt);
    centre_next_item(column_x, column_width, text_size(label, label_pt).x);
    text(label, label_pt, palette::text_muted);
    const bool label_hovered = ImGui::IsItemHovered();

    // The field is as wide as the knob, or as its widest text if that is wider.
    const float text_w = std::max(number_width(range.min), number_width(range.max)) +
                         (unit != nullptr ? ImGui::CalcTextSize(unit).x : 0.0f);
    const float field_width = std::max(size_pt, text_w + 2.0f * ImGui::GetStyle().FramePadding.x);
    centre_next_item(column_x, column_width, field_width);
    // Tab and Shift+Tab from the focused knob count from its field; a number typed on it goes there.
    tab_from_here_while_focused(result.id, TabFrom::Backward);
    const ImGuiID field_id = ImGui::GetID("##field");
    if (result.focused) {
        take_typed_numbers(result.id);
        if (carry_number_start_to(field_id)) start_typing(field_id);
    }
    const Interaction field = value_field("##field", value, range, unit, field_width);
    tab_from_here_while_focused(result.id, TabFrom::Forward);

    ImGui::EndGroup();
    ImGui::PopID();

    // The value beside the knob while it is dragged.
    if (result.dragged) {
        char shown[48];
        const int length = format_one_decimal(value, shown, sizeof(shown));
        if (length > 0 && unit != nullptr)
            std::snprintf(shown + length, sizeof(shown) - static_cast<std::size_t>(length), "%s", unit);
        place_drag_tooltip(result, shown);
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(shown);
        ImGui::EndTooltip();
    }

    // One control: its help shows over the knob, the label and the field alike.
    result.hovered = result.hovered || label_hovered || field.hovered;
    result.focused = result.focused || field.focused;
    result.changed = result.changed || field.changed;
    result.wheeled = result.wheeled || field.wheeled;
    return result;
}

void section_label(const char* label) { text(label, caption_text_size_pt, palette::text_muted); }

void readout(const char* caption, const char* value_text, ImU32 value_colour) {
    text(caption, caption_text_size_pt, palette::text_muted);
    text(value_text, readout_value_text_size_pt, value_colour);
    vertical_space(readout_gap_pt);
}

void vertical_space(float pt) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt); }

} // namespace ui
