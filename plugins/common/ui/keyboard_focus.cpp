#include "ui/keyboard_focus.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace ui {

void tab_onward_from_focus() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool tabbing = g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
    if (tabbing && g.NavTabbingDir == 0 && g.NavId != 0)
        g.NavTabbingDir = +1; // counts on from the focused item as it is submitted
}

void drop_focus_on_empty_click() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left) || g.HoveredId != 0 || g.ActiveId != 0) return;
    if (g.NavWindow != nullptr) g.NavWindow->NavLastIds[g.NavLayer] = 0; // not restored when the window regains focus
    g.NavId = 0;
    g.NavDisableHighlight = true;
}

} // namespace ui
