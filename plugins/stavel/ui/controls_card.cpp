#include "controls_card.h"

#include <algorithm>
#include <array>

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
constexpr float knob_stack_spacing_pt = 4.0f;

void draw_grid_row(Settings& settings, EditorState& state) {
    {
        CentredRow row(selectable_label_size("1/16").y);
        row.place_left(ui::text_size(grid_label, ui::caption_text_size_pt));
        ui::section_label(grid_label);
        row.space_left(6.0f);
        for (const GridButton& button : grid_buttons) {
            row.place_left(selectable_label_size(button.text));
            const ButtonResult result = selectable_label(button.text, button.text, settings.grid == button.division);
            if (result.clicked)
                settings.grid = button.division;
            if (result.hovered || result.focused)
                state.hint = grid_help_text;
        }
    }
    // The separator follows at the item spacing alone: with 8 more points the grid-mode layout
    // would run 13 points past the bottom of the smallest window (900 x 620).
    horizontal_separator();
}

// Six equal columns: the available width less the item spacing between them, divided by six.
// Knob, label and field stack 4 points apart instead of 8, which the smallest window needs.
void draw_knob_row(Settings& settings, EditorState& state) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0.5f * spacing, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, knob_stack_spacing_pt));
    if (ImGui::BeginTable("##knobs", static_cast<int>(knob_specs.size()),
                          ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoPadOuterX)) {
        for (const KnobSpec& knob : knob_specs) {
            const ParamFacts& facts = param_facts[knob.param];
            ImGui::TableNextColumn();
            const ui::Interaction response =
                ui::labelled_knob(facts.name, settings.*facts.field, {facts.min, facts.max}, facts.default_value,
                                  facts.unit, knob_size_pt, ui::palette::accent);
            if (response.hovered || response.focused)
                state.hint = knob.help;
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(2);
}

} // namespace

void draw_controls_card(Settings& settings, EditorState& state) {
    draw_card(ImGui::GetContentRegionAvail().x - 2.0f * card_margin_pt, [&] {
        if (settings.segment == Segment::Grid)
            draw_grid_row(settings, state);
        draw_knob_row(settings, state);
    });
}

} // namespace stavel
