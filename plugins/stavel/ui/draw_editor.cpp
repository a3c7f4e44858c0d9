#include "draw_editor.h"

#include <algorithm>
#include <cmath>

#include "card.h"
#include "controls_card.h"
#include "header.h"
#include "history_card.h"
#include "layout.h"
#include "status_card.h"
#include "ui/backdrop.h"
#include "ui/fonts.h"
#include "ui/imgui_access.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace stavel {
namespace {

constexpr float card_gap_pt = 4.0f;
// Beyond the item spacing, under the header and under the body row: the smallest window in grid
// mode has no more room.
constexpr float header_gap_pt = 4.0f;
constexpr float body_gap_pt = 2.0f;
// The hint line starts where the cards' contents do, and keeps this much room below it.
constexpr float hint_inset_pt = card_margin_pt;
// The controls card's layout as controls_card.cpp has it: the space under the grid row, and the
// window height under which grid mode packs its knobs closer.
constexpr float grid_row_space_pt = 8.0f;
constexpr float full_spacing_grid_height_pt = 633.0f;
constexpr float compact_knob_stack_spacing_pt = 4.0f;

bool any_pointer_button_down() {
    const ImGuiIO& io = ImGui::GetIO();
    return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
}

// The controls card keeps its own height; the body row above it takes what the window has to
// spare. The card's height is known only once it is drawn, so the body row is laid out with the
// height the card's layout gives; should the card come out otherwise, the difference is kept in
// the window's ImGui storage for the next frames, and one more frame is asked for.
ImGuiID controls_height_key() { return ImGui::GetID("##controls_card_height_correction"); }

float expected_controls_height(const Settings& settings) {
    const float item_gap = ImGui::GetStyle().ItemSpacing.y;
    const bool grid = settings.segment == Segment::Grid;
    const bool compact = grid && ImGui::GetWindowHeight() < full_spacing_grid_height_pt;
    const float stack = compact ? compact_knob_stack_spacing_pt : item_gap;
    float height = 2.0f * card_margin_pt + knob_size_pt + text_height(ui::knob_label_size_pt(knob_size_pt)) +
                   ImGui::GetFrameHeight() + 2.0f * stack;
    if (grid)
        height += selectable_label_size("1/16").y + item_gap + (compact ? 0.0f : grid_row_space_pt) +
                  separator_spacing_pt + item_gap;
    return height;
}

// Height below the body row: the gap, the controls card, the separator and the hint line.
float below_body_height(float controls_height) {
    const float item_gap = ImGui::GetStyle().ItemSpacing.y;
    return body_gap_pt + item_gap + controls_height + item_gap + separator_spacing_pt + item_gap +
           text_height(ui::body_text_size_pt) + window_margin_pt;
}

void draw_body_row(const Settings& settings, EditorState& state, float controls_height) {
    const float body_height = ImGui::GetWindowHeight() - ImGui::GetCursorPosY() - below_body_height(controls_height);
    // Whole points, so that the plot's lines fall on whole pixels.
    const float plot_height = std::max(history_plot_min_height_pt, std::floor(body_height - 2.0f * card_margin_pt));
    // Both cards read the same copy, whatever arrives while they draw.
    const Snapshot snapshot = state.snapshot;
    draw_status_card(settings, state, snapshot, plot_height + 2.0f * card_margin_pt);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + card_gap_pt);
    draw_history_card(settings, snapshot, plot_height);
}

} // namespace

void draw_editor(Settings& settings, EditorState& state) {
    ui::tab_onward_from_focus();
    state.backdrop->begin();
    state.hint = intro_text;
    state.hint_hovered = false;
    state.pointer_down = any_pointer_button_down();
    if (state.pending_target) {
        const ParamFacts& target = param_facts[param_target];
        settings.target = std::clamp(*state.pending_target, target.min, target.max);
        state.pending_target.reset();
    }

    // Nothing sits on the window's edges: the content lies inside a margin all round.
    const ImVec2 window_min = ImGui::GetWindowPos();
    const ui::ContentRight saved_right =
        ui::limit_content_right(window_min.x + ImGui::GetWindowWidth() - window_margin_pt);
    ImGui::Indent(window_margin_pt);
    ui::vertical_space(window_margin_pt);
    draw_header(settings);
    ui::vertical_space(header_gap_pt);

    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const float expected_height = expected_controls_height(settings);
    const float controls_height = expected_height + storage.GetFloat(controls_height_key(), 0.0f);
    draw_body_row(settings, state, controls_height);
    ui::vertical_space(body_gap_pt);

    const float controls_top = ImGui::GetCursorPosY();
    draw_controls_card(settings, state);
    const float measured = ImGui::GetCursorPosY() - controls_top - ImGui::GetStyle().ItemSpacing.y;
    if (measured != controls_height) {
        storage.SetFloat(controls_height_key(), measured - expected_height);
        state.snapshot_changed = true; // laid out with another height: draw once more
    }
    ui::drop_focus_on_empty_click();
    horizontal_separator();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + hint_inset_pt);
    ui::text(state.hint, ui::body_text_size_pt, ui::palette::text_muted);
    ImGui::Unindent(window_margin_pt);
    ui::restore_content_right(saved_right);
    state.backdrop->end();
}

} // namespace stavel
