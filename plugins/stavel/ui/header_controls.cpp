#include "header_controls.h"

#include "ui/fonts.h"
#include "ui/widgets.h"

namespace stavel {
namespace {

// A section label placed in the row.
void row_label(CentredRow& row, const char* text) {
    row.place_right(ui::text_size(text, ui::caption_text_size_pt));
    ui::section_label(text);
}

// A selectable label placed in the row.
ButtonResult row_button(CentredRow& row, const char* text, bool selected) {
    row.place_right(selectable_label_size(text));
    return selectable_label(text, text, selected);
}

} // namespace

float header_controls_height() { return selectable_label_size("BYPASS").y; }

void draw_header_controls(CentredRow& row, Settings& settings) {
    // Drawn right to left: on screen PARTS FROM, NOTES, GRID | NOTES FROM, AUDIO, MIDI | BYPASS.
    const ButtonResult bypass = row_button(row, "BYPASS", settings.bypass);
    if (bypass.clicked) settings.bypass = !settings.bypass;
    if (bypass.hovered && bypass.hovered_seconds >= bypass_tooltip_delay_s) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(bypass_tooltip_text);
        ImGui::EndTooltip();
    }
    vertical_separator_right(row);

    if (settings.segment == Segment::Notes) {
        if (row_button(row, "MIDI", settings.source == Source::Midi).clicked) settings.source = Source::Midi;
        if (row_button(row, "AUDIO", settings.source == Source::Audio).clicked) settings.source = Source::Audio;
        row_label(row, "NOTES FROM");
        vertical_separator_right(row);
    }

    // A click here changes the mode for everything drawn after it in this frame.
    if (row_button(row, "GRID", settings.segment == Segment::Grid).clicked) settings.segment = Segment::Grid;
    if (row_button(row, "NOTES", settings.segment == Segment::Notes).clicked) settings.segment = Segment::Notes;
    row_label(row, "PARTS FROM");
}

} // namespace stavel
