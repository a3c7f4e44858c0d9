#include "ui/value_field.h"

#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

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

// "%.1f" and the unit, '%' escaped as ImGui's and printf's formats want it.
void format_shown(float value, const char* unit, char (&out)[48]) {
    const int length = std::snprintf(out, sizeof(out), "%.1f", static_cast<double>(value));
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
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return result;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = g.IO;

    const ImGuiID item_id = window->GetID(id);
    const ImVec2 at = window->DC.CursorPos;
    const ImRect bounds(at, ImVec2(at.x + width, at.y + ImGui::GetFrameHeight()));
    ImGui::ItemSize(bounds, g.Style.FramePadding.y);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNavDefaultFocus, true);
    const bool visible = ImGui::ItemAdd(bounds, item_id, nullptr, ImGuiItemFlags_Inputable); // a tab stop
    ImGui::PopItemFlag();
    result.id = item_id;
    result.min = bounds.Min;
    result.max = bounds.Max;
    if (!visible) return result;

    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID typing_key = ImHashStr("typing", 0, item_id);
    const ImGuiID drag_key = ImHashStr("drag", 0, item_id);
    const float before = value;
    result.hovered = ImGui::ItemHoverable(bounds, item_id);

    bool typing = ImGui::TempInputIsActive(item_id);
    if (!typing && storage.GetBool(typing_key)) {
        // Focus left while typing without this field seeing the last frame of it (Tab moves focus
        // before any item runs): the text typed so far is in ImGui's text-edit state.
        storage.SetBool(typing_key, false);
        const ImGuiInputTextState& edit = g.InputTextState;
        if (edit.ID == item_id && edit.TextAIsValid)
            commit_typed(edit.TextA.Data, edit.InitialTextA.Data, value, range, unit);
    }

    if (!typing) {
        if (result.hovered && io.MouseClicked[ImGuiMouseButton_Left]) {
            ImGui::SetActiveID(item_id, window);
            ImGui::SetFocusID(item_id, window);
            ImGui::FocusWindow(window);
            storage.SetFloat(drag_key, value);
        }
        // Tab, Enter or Space on the focused field start typing.
        if (g.NavActivateInputId == item_id || g.NavActivateId == item_id) typing = true;
        if (!typing && g.ActiveId == item_id) {
            if (io.MouseDown[ImGuiMouseButton_Left]) {
                // Accumulated apart from `value`, which the host may round between frames.
                if (!g.ActiveIdIsJustActivated && io.MouseDelta.x != 0.0f) {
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
                    g.NavActivateId = g.NavActivateInputId = item_id;
                    g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
                    typing = true;
                } else {
                    ImGui::ClearActiveID();
                }
            }
        }
    }

    char shown[48];
    format_shown(value, unit, shown);
    if (typing) {
        // As ImGui's own drag fields do: the first frame hands the item to a text field.
        const bool starting = g.TempInputId != item_id;
        if (starting) ImGui::ClearActiveID();
        char text[48];
        std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(value));
        window->DC.CursorPos = bounds.Min;
        ImGui::InputTextEx(id, nullptr, text, static_cast<int>(sizeof(text)), bounds.GetSize(),
                           ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackCharFilter |
                               ImGuiInputTextFlags_MergedItem,
                           number_characters_only);
        if (starting) g.TempInputId = g.ActiveId;
        const bool still_typing = g.ActiveId == item_id;
        storage.SetBool(typing_key, still_typing);
        if (!still_typing) commit_typed(text, g.InputTextState.InitialTextA.Data, value, range, unit);
        window->DrawList->AddRect(bounds.Min, bounds.Max, palette::accent, widget_corner_radius_pt, 0, 1.0f);
    } else {
        const bool active = g.ActiveId == item_id;
        const ImU32 fill = active ? palette::pressed_fill : result.hovered ? palette::hover_fill : palette::idle_fill;
        const ImU32 outline = active ? palette::accent : result.hovered ? palette::hover_border : palette::border;
        window->DrawList->AddRectFilled(bounds.Min, bounds.Max, fill, widget_corner_radius_pt);
        window->DrawList->AddRect(bounds.Min, bounds.Max, outline, widget_corner_radius_pt, 0, 1.0f);
        ImGui::RenderNavHighlight(bounds, item_id);
        ImGui::RenderTextClipped(bounds.Min, bounds.Max, shown, nullptr, nullptr, ImVec2(0.5f, 0.5f));
    }

    result.active = g.ActiveId == item_id;
    result.focused = g.NavId == item_id && g.NavWindow == window;
    result.changed = value != before;
    if (result.changed) ImGui::MarkItemEdited(item_id);
    return result;
}

} // namespace ui
