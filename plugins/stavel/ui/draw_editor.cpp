#include "draw_editor.h"

#include <algorithm>

#include "card.h"
#include "controls_card.h"
#include "header.h"
#include "history_card.h"
#include "layout.h"
#include "status_card.h"
#include "ui/fonts.h"
#include "ui/imgui_access.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace stavel {
namespace {

constexpr float card_gap_pt = 4.0f;
// The hint line starts where the cards' contents do, and keeps this much room below it.
constexpr float hint_inset_pt = card_margin_pt;
constexpr float hint_bottom_space_pt = 8.0f;

bool any_pointer_button_down() {
    const ImGuiIO& io = ImGui::GetIO();
    return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
}

} // namespace

void draw_editor(Settings& settings, EditorState& state) {
    ui::tab_onward_from_focus();
    ui::window_backdrop();
    state.hint = intro_text;
    state.hint_hovered = false;
    state.pointer_down = any_pointer_button_down();
    if (state.pending_target) {
        const ParamFacts& target = param_facts[param_target];
        settings.target = std::clamp(*state.pending_target, target.min, target.max);
        state.pending_target.reset();
    }

    ui::vertical_space(2.0f);
    draw_header(settings);
    ui::vertical_space(6.0f);

    // Both cards read the same copy, whatever arrives while they draw.
    const Snapshot snapshot = state.snapshot;
    draw_status_card(settings, state, snapshot);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + card_gap_pt);
    draw_history_card(settings, snapshot);
    ui::vertical_space(6.0f);

    // The controls card takes the height the window has to spare, so the hint line sits at the
    // bottom rather than above an empty band. A window too small for it keeps the card's own height.
    const float item_gap = ImGui::GetStyle().ItemSpacing.y;
    const float hint_bar_height =
        item_gap + separator_spacing_pt + item_gap + text_height(ui::body_text_size_pt) + hint_bottom_space_pt;
    draw_controls_card(settings, state, ImGui::GetWindowHeight() - ImGui::GetCursorPosY() - hint_bar_height);
    ui::drop_focus_on_empty_click();
    horizontal_separator();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + hint_inset_pt);
    ui::text(state.hint, ui::body_text_size_pt, ui::palette::text_muted);
}

} // namespace stavel
