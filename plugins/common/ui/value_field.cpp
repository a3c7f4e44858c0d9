#include "ui/value_field.h"

#include "ui/imgui_access.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "ui/number_text.h"
#include "ui/palette.h"
#include "ui/theme.h"

namespace ui {
namespace {

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Typed characters a number can hold; a comma becomes the decimal point as it is typed.
int number_characters_only(ImGuiInputTextCallbackData* data) {
    if (data->EventChar == ',') data->EventChar = '.';
    const ImWchar c = data->EventChar;
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ' ';
    return allowed ? 0 : 1;
}

// One decimal and the unit, '%' escaped as ImGui's and printf's formats want it.
void format_shown(float value, const char* unit, char (&out)[48]) {
    const int length = format_one_decimal(value, out, sizeof(out));
    if (length > 0 && unit != nullptr)
        std::snprintf(out + length, sizeof(out) - static_cast<std::size_t>(length), "%s", unit);
}

// Ends typing: the final text becomes the value unless it is what the field started with (an
// Escape restores that text, so nothing is sent).
bool commit_typed(const char* text, const char* initial_text, float& value, KnobRange range, const char* unit) {
    if (std::strcmp(text, initial_text) == 0) return false;
    const std::optional<float> typed = parse_typed_number(text, unit != nullptr ? unit : "");
    if (!typed) return false;
    const float clamped = std::clamp(*typed, range.min, range.max);
    if (clamped == value) return false;
    value = clamped;
    return true;
}

} // namespace

std::optional<float> parse_typed_number(std::string_view text, std::string_view unit) {
    text = trim_spaces(text);
    const std::string_view bare_unit = trim_spaces(unit);
    if (!bare_unit.empty() && text.size() >= bare_unit.size() &&
        text.substr(text.size() - bare_unit.size()) == bare_unit)
        text = trim_spaces(text.substr(0, text.size() - bare_unit.size()));

    char digits[48];
    if (text.empty() || text.size() >= sizeof(digits)) return std::nullopt;
    std::size_t n = 0;
    for (const char c : text) digits[n++] = c == ',' ? '.' : c;
    const char* first = digits;
    const char* last = digits + n;
    if (*first == '+') ++first; // from_chars takes a minus sign only
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

Interaction value_field(const char* id, float& value, KnobRange range, const char* unit, float width) {
    Interaction result;
    const ImGuiIO& io = ImGui::GetIO();
    const ItemSlot item = add_tab_stop(id, ImVec2(width, ImGui::GetFrameHeight()), ImGui::GetStyle().FramePadding.y);
    result.id = item.id;
    result.min = item.min;
    result.max = item.max;
    if (!item.visible) return result;

    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID typing_key = item_key(item.id, "typing");
    const ImGuiID drag_key = item_key(item.id, "drag");
    const float before = value;
    result.hovered = item_hovered(item);

    bool typing = typing_into(item.id);
    if (!typing && storage.GetBool(typing_key)) {
        // Focus left while typing without this field seeing the last frame of it (Tab moves focus
        // before any item runs): the text typed so far is in ImGui's text-edit state.
        storage.SetBool(typing_key, false);
        if (const std::optional<TypedText> typed = last_typed_text(item.id))
            commit_typed(typed->text, typed->initial, value, range, unit);
    }

    if (!typing) {
        if (result.hovered && io.MouseClicked[ImGuiMouseButton_Left]) {
            make_active(item.id);
            storage.SetFloat(drag_key, value);
        }
        // Tab, Enter or Space on the focused field start typing.
        if (activated_by_keyboard(item.id)) typing = true;
        if (!typing && is_active(item.id)) {
            if (io.MouseDown[ImGuiMouseButton_Left]) {
                // Accumulated apart from `value`, which the host may round between frames.
                if (!became_active(item.id) && io.MouseDelta.x != 0.0f) {
                    const float speed = field_speed_per_pt * (io.KeyShift ? knob_fine_factor : 1.0f);
                    const float dragged =
                        std::clamp(storage.GetFloat(drag_key, value) + io.MouseDelta.x * speed, range.min, range.max);
                    storage.SetFloat(drag_key, dragged);
                    value = dragged;
                }
            } else {
                const float threshold = io.MouseDragThreshold;
                const bool moved = io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] >= threshold * threshold;
                if (!moved && result.hovered) {
                    // A click without a drag: type a value.
                    start_typing(item.id);
                    typing = true;
                } else {
                    release_active();
                }
            }
        }
    }

    // The wheel as on the knob, while the pointer rests on the field.
    if (!typing && result.hovered && !is_active(item.id)) result.wheeled = wheel_steps(item.id, value, range);

    ImDrawList& painter = *ImGui::GetWindowDrawList();
    char shown[48];
    format_shown(value, unit, shown);
    if (typing) {
        char text[48];
        format_one_decimal(value, text, sizeof(text));
        const TypingFrame frame =
            text_field_over(id, item, text, static_cast<int>(sizeof(text)), number_characters_only);
        // Tab takes the text in the frame it is pressed, before the next field takes the typing.
        const bool ends = !frame.still_typing || tabbing_away();
        storage.SetBool(typing_key, !ends);
        if (ends) commit_typed(text, frame.initial_text, value, range, unit);
        painter.AddRect(item.min, item.max, palette::accent, widget_corner_radius_pt, 0, 1.0f);
    } else {
        const bool active = is_active(item.id);
        const ImU32 fill = active ? palette::pressed_fill : result.hovered ? palette::hover_fill : palette::idle_fill;
        const ImU32 outline = active ? palette::accent : result.hovered ? palette::hover_border : palette::border;
        painter.AddRectFilled(item.min, item.max, fill, widget_corner_radius_pt);
        painter.AddRect(item.min, item.max, outline, widget_corner_radius_pt, 0, 1.0f);
        paint_focus_ring(item.min, item.max, item.id);
        // Centred in the frame, as ImGui's own fields print their value.
        const ImVec2 text_size = ImGui::CalcTextSize(shown);
        const ImVec2 at(std::floor(item.min.x + 0.5f * (item.max.x - item.min.x - text_size.x)),
                        std::floor(item.min.y + 0.5f * (item.max.y - item.min.y - text_size.y)));
        painter.AddText(at, ImGui::GetColorU32(ImGuiCol_Text), shown);
    }

    result.active = is_active(item.id);
    result.focused = has_keyboard_focus(item.id);
    result.changed = value != before;
    if (result.changed) mark_edited(item.id);
    return result;
}

} // namespace ui
