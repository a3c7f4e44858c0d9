#include "ui/theme.h"

namespace ui {
namespace {

void set(ImGuiStyle& style, ImGuiCol slot, ImU32 colour) {
    style.Colors[slot] = ImGui::ColorConvertU32ToFloat4(colour);
}

} // namespace

void apply_theme_style(ImGuiStyle& style) {
    using namespace palette;

    // Spacing: the gap between items, and between a frame and its text.
    style.ItemSpacing = ImVec2(10.0f, 8.0f);
    style.FramePadding = ImVec2(12.0f, 6.0f);

    // 1-point outlines on windows, popups, children and framed widgets.
    style.WindowBorderSize = 1.0f;
    style.ChildBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.FrameBorderSize = 1.0f;

    style.FrameRounding = widget_corner_radius_pt;
    style.GrabRounding = widget_corner_radius_pt;
    style.PopupRounding = widget_corner_radius_pt;
    style.ScrollbarRounding = widget_corner_radius_pt;
    style.TabRounding = widget_corner_radius_pt;

    // Start from the dark scheme so every colour not set below keeps its dark value.
    ImGui::StyleColorsDark(&style);

    set(style, ImGuiCol_Text, text_strong);

    // The editor's full-window panel, floating windows (tooltips, popups) and outlines.
    set(style, ImGuiCol_WindowBg, panel_fill);
    set(style, ImGuiCol_PopupBg, window_fill);
    set(style, ImGuiCol_MenuBarBg, window_fill);
    set(style, ImGuiCol_TitleBg, window_fill);
    set(style, ImGuiCol_TitleBgCollapsed, window_fill);
    set(style, ImGuiCol_TitleBgActive, idle_fill);
    set(style, ImGuiCol_Border, border);

    // Selection: selected selectables, selected text, tabs and the keyboard-focus outline.
    set(style, ImGuiCol_Header, selection_fill);
    set(style, ImGuiCol_TextSelectedBg, selection_fill);
    set(style, ImGuiCol_TabActive, selection_fill);
    set(style, ImGuiCol_NavHighlight, accent);
    set(style, ImGuiCol_DragDropTarget, accent);

    // Faint and extreme backgrounds.
    set(style, ImGuiCol_TableRowBgAlt, window_fill);
    set(style, ImGuiCol_ScrollbarBg, extreme_fill);

    // Widget states: idle, hovered, pressed. ImGui has one border colour for every state, the
    // idle outline.
    set(style, ImGuiCol_FrameBg, idle_fill);
    set(style, ImGuiCol_FrameBgHovered, hover_fill);
    set(style, ImGuiCol_FrameBgActive, pressed_fill);
    set(style, ImGuiCol_Button, idle_fill);
    set(style, ImGuiCol_ButtonHovered, hover_fill);
    set(style, ImGuiCol_ButtonActive, pressed_fill);
    set(style, ImGuiCol_HeaderHovered, hover_fill);
    set(style, ImGuiCol_HeaderActive, pressed_fill);
    set(style, ImGuiCol_ScrollbarGrab, idle_fill);
    set(style, ImGuiCol_ScrollbarGrabHovered, hover_fill);
    set(style, ImGuiCol_ScrollbarGrabActive, pressed_fill);
    set(style, ImGuiCol_Tab, idle_fill);
    set(style, ImGuiCol_TabHovered, hover_fill);
    set(style, ImGuiCol_TabUnfocused, window_fill);
    set(style, ImGuiCol_TabUnfocusedActive, idle_fill);
    set(style, ImGuiCol_TableHeaderBg, idle_fill);

    // Foreground strokes and grips: idle outline, hovered outline, then accent while pressed.
    set(style, ImGuiCol_CheckMark, text_strong);
    set(style, ImGuiCol_SliderGrab, hover_border);
    set(style, ImGuiCol_SliderGrabActive, accent);
    set(style, ImGuiCol_Separator, border);
    set(style, ImGuiCol_SeparatorHovered, hover_border);
    set(style, ImGuiCol_SeparatorActive, accent);
    // The corner grip reads as one at rest, and stands out under the pointer.
    set(style, ImGuiCol_ResizeGrip, text_muted);
    set(style, ImGuiCol_ResizeGripHovered, text_strong);
    set(style, ImGuiCol_ResizeGripActive, accent);
    set(style, ImGuiCol_TableBorderStrong, border);
    set(style, ImGuiCol_TableBorderLight, border);
    set(style, ImGuiCol_PlotLines, text_strong);
    set(style, ImGuiCol_PlotLinesHovered, accent);
    set(style, ImGuiCol_PlotHistogram, accent);
    set(style, ImGuiCol_PlotHistogramHovered, accent);
}

void apply_theme(ImGuiContext* context, float pixels_per_point) {
    IM_ASSERT(context != nullptr && "apply_theme needs the editor window's ImGui context");
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);

    ImGuiIO& io = ImGui::GetIO();
    io.FontDefault = add_theme_fonts(*io.Fonts, pixels_per_point);
    io.FontGlobalScale = 1.0f / pixels_per_point;
    io.Fonts->Build();

    ImGuiStyle style = ImGui::GetStyle();
    apply_theme_style(style);
    ImGui::GetStyle() = style;

    ImGui::SetCurrentContext(previous);
}

} // namespace ui
