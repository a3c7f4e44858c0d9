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

struct KnobSpec {
    const char* label;
    float Settings::*field;
    ui::KnobRange range;
    float reset;
    const char* unit;
    const char* help;
};

// Left to right; ranges and resets are the parameters' ranges and defaults.
constexpr std::array<KnobSpec, 6> knobs{{
    {"Target", &Settings::target, {-40.0f, 0.0f}, -14.0f, " LUFS",
     "Loudness every part lands at, over its first 100 ms."},
    {"Amount", &Settings::amount, {0.0f, 100.0f}, 100.0f, " %",
     "Share of the correction. 50 % halves the differences between parts."},
    {"Range", &Settings::range, {0.0f, 24.0f}, 12.0f, " dB", "Most boost or cut a part gets."},
    {"Measure from", &Settings::measure_from, {20.0f, 300.0f}, 20.0f, " Hz",
     "The measurement hears only what is above this. Set it to Harrow's Split when Harrow makes the sub; the gain "
     "still applies to the whole signal."},
    {"Gate", &Settings::gate, {-60.0f, -20.0f}, -48.0f, " dB",
     "Note-start threshold, and the loudness under which a part keeps the last gain."},
    {"Output", &Settings::output, {-12.0f, 12.0f}, 0.0f, " dB", "Output trim."},
}};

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
    ui::vertical_space(8.0f);
    horizontal_separator();
}

// Six equal columns: the available width less the item spacing between them, divided by six.
void draw_knob_row(Settings& settings, EditorState& state) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0.5f * spacing, 0.0f));
    if (ImGui::BeginTable("##knobs", static_cast<int>(knobs.size()),
                          ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoPadOuterX)) {
        for (const KnobSpec& knob : knobs) {
            ImGui::TableNextColumn();
            const ui::Interaction response = ui::labelled_knob(knob.label, settings.*knob.field, knob.range, knob.reset,
                                                               knob.unit, knob_size_pt, ui::palette::accent);
            if (response.hovered || response.focused)
                state.hint = knob.help;
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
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
