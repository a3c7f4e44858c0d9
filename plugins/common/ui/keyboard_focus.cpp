/*
 * Reads and edits the navigation state of the current ImGui context directly; an empty click and
 * an explicit drop both clear focus through one shared helper, so neither leaves an item for the
 * window to restore.
 */
#include "ui/keyboard_focus.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace ui {
namespace {

void clear_navigation_focus(ImGuiContext& g) {
    if (g.NavWindow != nullptr) g.NavWindow->NavLastIds[g.NavLayer] = 0; // not restored when the window regains focus
    g.NavId = 0;
    g.NavDisableHighlight = true;
}

} // namespace

void tab_onward_from_focus() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool tabbing = g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
    if (tabbing && g.NavTabbingDir == 0 && g.NavId != 0)
        g.NavTabbingDir = +1; // counts on from the focused item as it is submitted
}

void drop_focus_on_empty_click() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // HoveredId is filled in as items are submitted, so before them a click on a control could
    // pass for an empty one.
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left) || g.HoveredId != 0 || g.ActiveId != 0) return;
    clear_navigation_focus(g);
}

bool control_has_keyboard_focus() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.NavId != 0 && g.NavWindow != nullptr;
}

bool typing_into_field() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The text state keeps its ID after typing ends, so only a match with the active item counts.
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

void drop_keyboard_focus() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (typing_into_field()) ImGui::ClearActiveID();
    clear_navigation_focus(g);
}

} // namespace ui
