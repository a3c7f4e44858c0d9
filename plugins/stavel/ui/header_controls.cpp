#include "header_controls.h"

#include <array>
#include <cmath>

#include "ui/fonts.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace stavel {
namespace {

enum class Kind { Label, Button, Separator };
// What a button's click sets.
enum class Click { Nothing, Bypass, Midi, Audio, Grid, Notes };

// One item of the group.
struct GroupItem {
    Kind kind = Kind::Separator;
    const char* text = nullptr; // Label and Button
    bool selected = false;      // Button
    Click click = Click::Nothing;
};

constexpr std::size_t most_items = 9;

// The items in screen order, left to right.
struct Group {
    std::array<GroupItem, most_items> items{};
    std::size_t count = 0;
    void label(const char* text) { items[count++] = {Kind::Label, text, false, Click::Nothing}; }
    void button(const char* text, bool selected, Click click) {
        items[count++] = {Kind::Button, text, selected, click};
    }
    void separator() { items[count++] = {}; }
};

// On screen: PARTS FROM, NOTES, GRID | NOTES FROM, AUDIO, MIDI | BYPASS (the middle part in notes
// mode only).
Group group_of(const Settings& settings) {
    Group group;
    group.label("PARTS FROM");
    group.button("NOTES", settings.segment == Segment::Notes, Click::Notes);
    group.button("GRID", settings.segment == Segment::Grid, Click::Grid);
    group.separator();
    if (settings.segment == Segment::Notes) {
        group.label("NOTES FROM");
        group.button("AUDIO", settings.source == Source::Audio, Click::Audio);
        group.button("MIDI", settings.source == Source::Midi, Click::Midi);
        group.separator();
    }
    group.button("BYPASS", settings.bypass, Click::Bypass);
    return group;
}

ImVec2 size_of(const GroupItem& item, float row_height) {
    switch (item.kind) {
    case Kind::Label: return ui::text_size(item.text, ui::caption_text_size_pt);
    case Kind::Button: return selectable_label_size(item.text);
    case Kind::Separator: break;
    }
    return ImVec2(separator_spacing_pt, row_height);
}

void separator_line(ImVec2 at, float row_top, float row_height) {
    const float x = std::floor(at.x + 0.5f * separator_spacing_pt); // AddLine centres it on the pixel
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, row_top), ImVec2(x, row_top + row_height), ui::palette::border, 1.0f);
}

void show_bypass_tooltip(const ButtonResult& bypass) {
    if (!bypass.hovered || bypass.hovered_seconds < bypass_tooltip_delay_s) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(bypass_tooltip_text);
    ImGui::EndTooltip();
}

void apply_click(Click click, Settings& settings) {
    switch (click) {
    case Click::Bypass: settings.bypass = !settings.bypass; break;
    case Click::Midi: settings.source = Source::Midi; break;
    case Click::Audio: settings.source = Source::Audio; break;
    case Click::Grid: settings.segment = Segment::Grid; break;
    case Click::Notes: settings.segment = Segment::Notes; break;
    case Click::Nothing: break;
    }
}

} // namespace

float header_controls_height() { return selectable_label_size("BYPASS").y; }

void draw_header_controls(CentredRow& row, Settings& settings) {
    // The group takes its place at the right edge as one piece, then is drawn left to right, so
    // Tab walks it in the order it reads.
    const Group group = group_of(settings);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    std::array<ImVec2, most_items> sizes{};
    float width = 0.0f;
    for (std::size_t i = 0; i < group.count; ++i) {
        sizes[i] = size_of(group.items[i], row.height());
        width += sizes[i].x + (i > 0 ? spacing : 0.0f);
    }
    float x = row.place_right(ImVec2(width, row.height())).x;

    // A click changes the mode for everything drawn after it in this frame, so clicks are
    // applied once the whole group is drawn from the settings it started with.
    Click clicked = Click::Nothing;
    for (std::size_t i = 0; i < group.count; ++i) {
        const GroupItem& item = group.items[i];
        const ImVec2 at(x, std::floor(row.top() + 0.5f * (row.height() - sizes[i].y)));
        ImGui::SetCursorScreenPos(at);
        x += sizes[i].x + spacing;
        if (item.kind == Kind::Label) {
            ui::section_label(item.text);
        } else if (item.kind == Kind::Separator) {
            separator_line(at, row.top(), row.height());
        } else {
            const ButtonResult result = selectable_label(item.text, item.text, item.selected);
            if (result.clicked) clicked = item.click;
            if (item.click == Click::Bypass) show_bypass_tooltip(result);
        }
    }
    apply_click(clicked, settings);
}

} // namespace stavel
