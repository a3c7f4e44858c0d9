#include "window/resize_handle.h"

#include "ui/imgui_access.h"

#include <algorithm>
#include <cmath>

namespace window {

clapfw::WindowSize handle_request_points(ImVec2 pointer, ImVec2 content_top_left, float handle_size_pt,
                                         clapfw::WindowSize minimum) {
    const float half = 0.5f * handle_size_pt;
    const auto side = [half](float pointer_pt, float origin_pt, uint32_t minimum_pt) {
        const float wanted = std::max(pointer_pt - origin_pt + half, float(minimum_pt));
        // A drag far off screen must not overflow; no editor is a million points wide.
        return uint32_t(std::lround(std::min(wanted, 1.0e6f)));
    };
    return {side(pointer.x, content_top_left.x, minimum.width), side(pointer.y, content_top_left.y, minimum.height)};
}

clapfw::WindowSize resize_handle(clapfw::WindowSize window_points, clapfw::WindowSize minimum,
                                 clapfw::WindowSize& last_request) {
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 bottom_right(origin.x + float(window_points.width), origin.y + float(window_points.height));
    const ImVec2 top_left(bottom_right.x - resize_handle_size_pt, bottom_right.y - resize_handle_size_pt);

    ImGui::SetCursorScreenPos(top_left);
    // The pointer's alone: a click on it leaves the keyboard with the host.
    const ui::Press press =
        ui::pointer_only_button("##resize_handle", ImVec2(resize_handle_size_pt, resize_handle_size_pt));
    const bool active = press.held;
    const bool hovered = press.hovered;
    const ImGuiCol colour = active    ? ImGuiCol_ResizeGripActive
                            : hovered ? ImGuiCol_ResizeGripHovered
                                      : ImGuiCol_ResizeGrip;
    // The shells show the system's diagonal resize pointer while this is set.
    if (active || hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);

    // Three diagonal strokes, the usual grip of a window corner.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImU32 stroke = ImGui::GetColorU32(colour);
    for (float inset : {4.0f, 8.0f, 12.0f}) {
        painter->AddLine(ImVec2(bottom_right.x - inset, bottom_right.y - 2.0f),
                         ImVec2(bottom_right.x - 2.0f, bottom_right.y - inset), stroke, 1.0f);
    }

    if (ImGui::IsItemActivated()) last_request = window_points;
    if (!active) return {};
    const clapfw::WindowSize wanted =
        handle_request_points(ImGui::GetIO().MousePos, origin, resize_handle_size_pt, minimum);
    if (wanted == last_request) return {};
    last_request = wanted;
    return wanted;
}

} // namespace window
