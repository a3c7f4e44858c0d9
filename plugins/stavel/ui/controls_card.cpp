#include "controls_card.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "card.h"
#include "layout.h"
#include "ui/fonts.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace stavel {
namespace {

struct GridButton {
    const char* text;
    Grid division;
};

constexpr std::array<GridButton, 5> grid_buttons{{
    {"1 BAR", Grid::Bar},
    {"1/2", Grid::Half},
    {"1/4", Grid::Quarter},
    {"1/8", Grid::Eighth},
    {"1/16", Grid::Sixteenth},
}};

constexpr const char* grid_label = "ONE PART EVERY";
constexpr float grid_row_space_pt = 8.0f;
constexpr float compact_knob_stack_spacing_pt = 4.0f;

// Grid mode at the full spacing needs a window this tall; below it the space after the grid row
// goes and knob, label and field stack 4 points apart instead of 8, so grid mode still fits the
// smallest window (900 x 620). Notes mode fits every window as it is.
constexpr float full_spacing_grid_height_pt = 633.0f;

bool compact_grid_layout(const Settings& settings) {
    return settings.segment == Segment::Grid && ImGui::GetWindowHeight() < full_spacing_grid_height_pt;
}

void draw_grid_row(Settings& settings, EditorState& state, bool compact) {
    {
        CentredRow row(selectable_label_size("1/16").y);
        row.place_left(ui::text_size(grid_label, ui::caption_text_size_pt));
        ui::section_label(grid_label);
        row.space_left(6.0f);
        for (const GridButton& button : grid_buttons) {
            row.place_left(selectable_label_size(button.text));
            const ButtonResult result = selectable_label(button.text, button.text, settings.grid == button.division);
            if (result.clicked) settings.grid = button.division;
            offer_hint(state, grid_help_text, result.hovered, result.focused);
        }
    }
    if (!compact) ui::vertical_space(grid_row_space_pt);
    horizontal_separator();
}

// Six equal columns: the available width less the item spacing between them, divided by six.
void draw_knob_row(Settings& settings, EditorState& state, bool compact) {
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0.5f * spacing.x, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(spacing.x, compact ? compact_knob_stack_spacing_pt : spacing.y));
    if (ImGui::BeginTable("##knobs", static_cast<int>(knob_specs.size()),
                          ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoPadOuterX)) {
        for (std::size_t i = 0; i < knob_specs.size(); ++i) {
            const KnobSpec& knob = knob_specs[i];
            const ParamFacts& facts = param_facts[knob.param];
            ImGui::TableNextColumn();
            const float* modulated = std::isnan(state.modulated[i]) ? nullptr : &state.modulated[i];
            const ui::Interaction response =
                ui::labelled_knob(facts.name, settings.*facts.field, {facts.min, facts.max}, facts.default_value,
                                  facts.unit, knob_size_pt, ui::palette::accent, modulated);
            offer_hint(state, knob.help, response.hovered, response.focused);
            if (response.wheeled) note_wheel_notch(state, static_cast<int>(i));
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(2);
}

} // namespace

void draw_controls_card(Settings& settings, EditorState& state, float min_height) {
    const CardStart card = begin_card(ImGui::GetContentRegionAvail().x - 2.0f * card_margin_pt);
    const bool compact = compact_grid_layout(settings);
    if (settings.segment == Segment::Grid) draw_grid_row(settings, state, compact);
    // Knob, label and field, each followed by the stack spacing but the last.
    const float stack_spacing = compact ? compact_knob_stack_spacing_pt : ImGui::GetStyle().ItemSpacing.y;
    const float knob_row_height = knob_size_pt + text_height(ui::knob_label_size_pt(knob_size_pt)) +
                                  ImGui::GetFrameHeight() + 2.0f * stack_spacing;
    const float room = card.min.y + min_height - card_margin_pt - ImGui::GetCursorScreenPos().y;
    if (room > knob_row_height) ui::vertical_space(std::floor(0.5f * (room - knob_row_height)));
    draw_knob_row(settings, state, compact);
    end_card(card, min_height);
}

} // namespace stavel
