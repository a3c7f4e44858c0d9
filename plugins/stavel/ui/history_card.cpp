#include "history_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "card.h"
#include "history_colours.h"
#include "history_legend.h"
#include "history_meters.h"
#include "history_parts.h"
#include "ui/backdrop.h"
#include "ui/fonts.h"
#include "ui/number_text.h"
#include "ui/palette.h"

namespace stavel {
namespace {

namespace colours = history_colours;

constexpr float plot_left_pad = 44.0f;
constexpr float plot_right_pad = 12.0f;
constexpr float plot_top_pad = 46.0f;    // the title row and the legend row above the 0 LUFS line
constexpr float plot_bottom_pad = 26.0f; // the part numbers and meter labels under the bottom line
constexpr float meters_gap = 10.0f;      // between the last slot and the meters
constexpr float corner_radius = 2.0f;
constexpr float title_text_pt = 11.0f;
constexpr float scale_text_pt = 10.0f;
constexpr float line_label_text_pt = 10.0f;
constexpr float scale_levels_lufs[] = {-36.0f, -24.0f, -12.0f, 0.0f};
constexpr float scale_label_gap_pt = 6.0f;
constexpr float empty_text_pt = 12.0f;
constexpr const char* bypassed_note_text = "The output is the delayed dry signal.";
constexpr ImU32 bypassed_veil_colour = IM_COL32(9, 10, 11, 190); // the plot's fill over the parts
constexpr const char* target_caption = "TARGET";
constexpr const char* gate_caption = "GATE";
// Around a slot boundary, this share of a slot on either side belongs to its quiet marker.
constexpr float marker_reach_slots = 0.2f;

// The levelling is not heard: the parts fade under the plot's fill, and the label says why.
void paint_bypassed(ImDrawList& painter, const PlotRect& r, const HistoryGeometry& g) {
    painter.AddRectFilled(r.min, ImVec2(g.meters_x0, r.max.y), bypassed_veil_colour, corner_radius);
    const float centre = 0.5f * (g.x0 + g.x1);
    const ImVec2 size = ui::text_size(bypassed_text, bypassed_text_pt, ui::FontFamily::Medium);
    const ImVec2 at(std::floor(centre - 0.5f * size.x), std::floor(0.5f * (r.min.y + r.max.y - size.y)));
    ui::paint_text(&painter, at, bypassed_text, bypassed_text_pt, ui::palette::accent, ui::FontFamily::Medium);
    const ImVec2 note_size = ui::text_size(bypassed_note_text, empty_text_pt);
    ui::paint_text(&painter, ImVec2(std::floor(centre - 0.5f * note_size.x), at.y + size.y + 4.0f), bypassed_note_text,
                   empty_text_pt, ui::palette::text_muted);
}

void paint_title_and_legend(ImDrawList& painter, const PlotRect& r, const HistoryGeometry& g) {
    char title[64];
    std::snprintf(title, sizeof(title), "LAST %u PARTS \xC2\xB7 LOUDNESS OF THE FIRST 100 MS", history_capacity);
    ui::paint_text(&painter, ImVec2(r.min.x + 10.0f, r.min.y + 8.0f), title, title_text_pt, ui::palette::text_muted);
    // Over the parts, clear of the meters' readings.
    paint_legend(painter, ImVec2(r.min.x + 10.0f, r.min.y + 24.0f), g.x1 - r.min.x - 10.0f);
}

// The labels of the target and the gate sit in the scale's column, level with their lines, so
// they never cover a part: the caption above, the number through the line.
void paint_line_label(ImDrawList& painter, const HistoryGeometry& g, float y, const char* caption, const char* number,
                      ImU32 colour) {
    const ImVec2 number_size = ui::text_size(number, line_label_text_pt);
    const ImVec2 caption_size = ui::text_size(caption, line_label_text_pt);
    const float right = g.x0 - scale_label_gap_pt;
    const float number_top = std::floor(y - 0.5f * number_size.y);
    ui::paint_text(&painter, ImVec2(right - number_size.x, number_top), number, line_label_text_pt, colour);
    ui::paint_text(&painter, ImVec2(right - caption_size.x, number_top - caption_size.y + 1.0f), caption,
                   line_label_text_pt, colour);
}

// Whether a scale label at `y` keeps clear of the line labels at `taken` (two lines, the second
// through its line).
bool clear_of_line_labels(float y, std::initializer_list<float> taken) {
    const float label_h = ui::text_size("0", line_label_text_pt).y;
    for (const float line_y : taken)
        if (y > line_y - 2.0f * label_h && y < line_y + label_h) return false;
    return true;
}

void paint_scale(ImDrawList& painter, const HistoryGeometry& g, float target_lufs, float gate_db) {
    const float y_target = g.y(target_lufs);
    const float y_gate = g.y(gate_db);
    // Roboto's digits share one width, so the right-aligned labels line up digit by digit.
    for (const float level : scale_levels_lufs) {
        const float y = std::floor(g.y(level));
        painter.AddLine(ImVec2(g.x0, y), ImVec2(g.x1, y), colours::scale_line, 1.0f);
        if (!clear_of_line_labels(y, {y_target, y_gate})) continue;
        char label[8];
        std::snprintf(label, sizeof(label), "%.0f", static_cast<double>(level));
        const ImVec2 size = ui::text_size(label, scale_text_pt);
        ui::paint_text(&painter, ImVec2(g.x0 - scale_label_gap_pt - size.x, y - 0.5f * size.y), label, scale_text_pt,
                       ui::palette::text_muted);
    }
    // The axis's unit, under its top label.
    const ImVec2 unit_size = ui::text_size(history_unit_text, scale_text_pt);
    const float unit_y = g.y(0.0f) + 0.5f * unit_size.y + 2.0f;
    if (clear_of_line_labels(unit_y + 0.5f * unit_size.y, {y_target, y_gate}))
        ui::paint_text(&painter, ImVec2(g.x0 - scale_label_gap_pt - unit_size.x, unit_y), history_unit_text,
                       scale_text_pt, ui::palette::text_muted);
}

// A dashed line at the gate; a gate under the scale lies on its bottom line, and its label says
// how low it is. The target's label comes first: near it the gate's gives way, the dashed line
// and the legend naming the gate.
void paint_gate(ImDrawList& painter, const HistoryGeometry& g, float gate_db, float target_lufs) {
    const float y = std::floor(g.y(gate_db));
    constexpr float dash = 4.0f, space = 3.0f;
    for (float x = g.x0; x < g.x1; x += dash + space)
        painter.AddLine(ImVec2(x, y), ImVec2(std::min(x + dash, g.x1), y), colours::gate_line, 1.0f);
    const float label_h = ui::text_size("0", line_label_text_pt).y;
    if (std::fabs(y - std::floor(g.y(target_lufs))) < 2.5f * label_h) return;
    char number[16];
    std::snprintf(number, sizeof(number), "%.0f dB", static_cast<double>(gate_db));
    paint_line_label(painter, g, y, gate_caption, number, colours::gate_line);
}

void paint_empty_message(ImDrawList& painter, const HistoryGeometry& g, const HistoryLook& look) {
    const char* empty = look.midi_missing ? no_midi_plot_text : empty_plot_text;
    const ImVec2 size = ui::text_size(empty, empty_text_pt);
    ui::paint_text(&painter,
                   ImVec2(std::floor(0.5f * (g.x0 + g.x1 - size.x)), std::floor(0.5f * (g.top + g.y0 - size.y))), empty,
                   empty_text_pt, ui::palette::text_muted);
}

// The left and right edges of what `hover` is over: its part's slot, or the marker's line.
std::pair<float, float> hovered_span(const HistoryGeometry& g, const HistoryHover& hover, const Snapshot& snapshot) {
    const uint64_t n = std::min<uint64_t>(snapshot.part_count, history_capacity);
    const auto index = static_cast<uint64_t>(hover.index);
    if (hover.kind == HistoryHover::Part) return {g.slot_x(index, n), g.slot_x(index, n) + g.slot_w};
    const float x = std::floor(index < n ? g.slot_x(index, n) : g.x1);
    return {x, x};
}

} // namespace

void place_details(const HistoryGeometry& g, const HistoryHover& hover, const Snapshot& snapshot, const char* details) {
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    const ImVec2 text = ImGui::CalcTextSize(details);
    const ImVec2 size(text.x + 2.0f * padding.x, text.y + 2.0f * padding.y);
    const ImVec2 window = ImGui::GetIO().DisplaySize;
    const auto [left, right] = hovered_span(g, hover, snapshot);
    const bool on_the_right = right + details_gap_pt + size.x <= window.x;
    const float x = on_the_right ? right + details_gap_pt : std::max(0.0f, left - details_gap_pt - size.x);
    const float y = std::clamp(g.top, 0.0f, std::max(0.0f, window.y - size.y));
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
}

// Screen y grows downwards, so the loudness fraction is subtracted from the bottom edge. With the
// floor at -42, a level of -21 gives (-21 + 42) / 42 = 0.5, the middle of the plot; -50 clamps to
// the bottom and +3 to the top.
float HistoryGeometry::y(float lufs) const {
    const float h = y0 - top;
    return y0 - std::clamp((lufs - history_floor_lufs) / -history_floor_lufs, 0.0f, 1.0f) * h;
}

// Parts are packed against the right edge while the history is still filling. With 32 slots and n
// = 5, part 0 goes to slot 27 and part 4 to slot 31. The caller must keep n within
// history_capacity, because the subtraction is unsigned and would wrap.
float HistoryGeometry::slot_x(uint64_t k, uint64_t n) const {
    const auto slot = static_cast<float>(history_capacity - n + k);
    return x0 + slot * slot_w;
}

HistoryGeometry history_geometry(const PlotRect& r) {
    HistoryGeometry g;
    g.x0 = r.min.x + plot_left_pad;
    g.meters_x1 = r.max.x - plot_right_pad;
    g.meters_x0 = g.meters_x1 - meter_column_pt;
    g.x1 = g.meters_x0 - meters_gap;
    g.top = r.min.y + plot_top_pad;
    g.y0 = r.max.y - plot_bottom_pad;
    g.slot_w = (g.x1 - g.x0) / static_cast<float>(history_capacity);
    return g;
}

HistoryLook history_look(const Settings& settings, const Snapshot& snapshot) {
    HistoryLook look;
    look.bypassed = settings.bypass;
    look.midi_missing = settings.segment == Segment::Notes && settings.source == Source::Midi && snapshot.input_heard &&
                        snapshot.part_count == 0 && snapshot.quiet_since.parts == 0;
    look.gate_db = settings.gate;
    return look;
}

void paint_history(ImDrawList& painter, const PlotRect& r, float target_lufs, const Snapshot& snapshot,
                   HistoryLook look) {
    const HistoryGeometry g = history_geometry(r);
    painter.PushClipRect(r.min, r.max, true);

    painter.AddRectFilled(r.min, r.max, ui::palette::extreme_fill, corner_radius);
    paint_title_and_legend(painter, r, g);
    paint_scale(painter, g, target_lufs, look.gate_db);

    // How far parts still spread after levelling, around where they should land.
    if (std::isfinite(snapshot.spread_out) && snapshot.spread_out > 0.0f)
        painter.AddRectFilled(ImVec2(g.x0, g.y(target_lufs + snapshot.spread_out)),
                              ImVec2(g.x1, g.y(target_lufs - snapshot.spread_out)), colours::spread_band);
    paint_gate(painter, g, look.gate_db, target_lufs);
    if (snapshot.part_count == 0) paint_empty_message(painter, g, look);
    paint_parts(painter, g, target_lufs, snapshot);
    paint_quiet_markers(painter, g, snapshot);
    paint_slot_labels(painter, g, snapshot);

    // On a whole point, so that the 1-point line stays one crisp pixel row at any plot height.
    const float y_target = std::floor(g.y(target_lufs));
    painter.AddLine(ImVec2(g.x0, y_target), ImVec2(g.meters_x0, y_target), colours::target_line, 1.0f);
    char target_number[16];
    ui::format_one_decimal(target_lufs, target_number, sizeof(target_number));
    paint_line_label(painter, g, y_target, target_caption, target_number, ui::palette::accent);

    if (look.bypassed) paint_bypassed(painter, r, g);
    // What is heard, bypassed or not.
    paint_loudness_meters(painter, g, r.min.y, snapshot);
    // The target line crosses the meters: the output's bar meets it when the output sits there.
    painter.AddLine(ImVec2(g.meters_x0, y_target), ImVec2(g.meters_x1, y_target), colours::target_line, 1.0f);

    painter.AddRect(r.min, r.max, ui::palette::border, corner_radius, 0, 1.0f);
    painter.PopClipRect();
}

// The inverse of slot_x. With n = 5 of 32 slots, an x in slot 27 gives part 0, and one in slot 26
// gives -1 because that slot is still empty. The range test comes before the cast, since
// truncation towards zero would otherwise put an x just left of the plot into slot 0. The slot_w
// test also prevents a division by zero.
int history_part_at(const HistoryGeometry& g, float x, const Snapshot& snapshot) {
    const uint64_t n = std::min<uint64_t>(snapshot.part_count, history_capacity);
    if (n == 0 || g.slot_w <= 0.0f || x < g.x0 || x >= g.x1) return -1;
    const auto slot = static_cast<int64_t>((x - g.x0) / g.slot_w);
    const int64_t k = slot - static_cast<int64_t>(history_capacity - n);
    return k >= 0 && k < static_cast<int64_t>(n) ? static_cast<int>(k) : -1;
}

const QuietRun& quiet_run_before(const Snapshot& snapshot, uint64_t index) {
    const uint64_t n = std::min<uint64_t>(snapshot.part_count, history_capacity);
    return index < n ? snapshot.history[index].quiet_before : snapshot.quiet_since;
}

HistoryHover history_hover_at(const HistoryGeometry& g, float x, const Snapshot& snapshot) {
    const uint64_t n = std::min<uint64_t>(snapshot.part_count, history_capacity);
    if (g.slot_w <= 0.0f) return {};
    // The nearest slot boundary with a marker, if the pointer is within its reach.
    const float from_first = (x - g.slot_x(0, n)) / g.slot_w; // boundaries at 0 .. n
    const float nearest = std::round(from_first);
    if (std::fabs(from_first - nearest) < marker_reach_slots && nearest >= 0.0f && nearest <= static_cast<float>(n)) {
        const auto boundary = static_cast<uint64_t>(nearest);
        if (quiet_run_before(snapshot, boundary).parts > 0) return {HistoryHover::Quiet, static_cast<int>(boundary)};
    }
    const int part = history_part_at(g, x, snapshot);
    return part >= 0 ? HistoryHover{HistoryHover::Part, part} : HistoryHover{};
}

void format_part_details(const PartRecord& part, char (&out)[details_text_capacity]) {
    const float out_lufs = part.loudness_in + part.gain_db;
    char gain[16];
    ui::format_one_decimal(part.gain_db, gain, sizeof(gain), true);
    std::snprintf(out, sizeof(out), "part %u\nin %.1f LUFS\nout %.1f LUFS\ngain %s dB\ntarget %.1f LUFS%s", part.number,
                  static_cast<double>(part.loudness_in), static_cast<double>(out_lufs), gain,
                  static_cast<double>(part.target_lufs), part.held_back ? "\nheld back by Range" : "");
}

void format_quiet_details(const QuietRun& run, char (&out)[details_text_capacity]) {
    const char* parts = run.parts == 1 ? "part" : "parts";
    if (run.loudest_lufs < silence_lufs)
        std::snprintf(out, sizeof(out), "silent \xC2\xB7 %u %s\nthe gain was kept", run.parts, parts);
    else
        std::snprintf(out, sizeof(out), "under the gate \xC2\xB7 %u %s\nthe loudest %.1f LUFS\nthe gain was kept",
                      run.parts, parts, static_cast<double>(run.loudest_lufs));
}

void draw_history_card(const Settings& settings, const Snapshot& snapshot, float plot_height) {
    const float width = ImGui::GetContentRegionAvail().x - 2.0f * card_margin_pt;
    const float height = std::max(plot_height, history_plot_min_height_pt);
    draw_card(width, [&] {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const PlotRect plot{at, ImVec2(at.x + width, at.y + height)};
        ImGui::Dummy(ImVec2(width, height));
        const bool hovered = ImGui::IsItemHovered();
        paint_history(*ImGui::GetWindowDrawList(), plot, settings.target, snapshot, history_look(settings, snapshot));
        // The plot's fill is opaque inside its rounded corners: the card's gradient need not lie under it.
        constexpr float opaque_inset = corner_radius + 1.0f;
        ui::cover(ImVec2(plot.min.x + opaque_inset, plot.min.y + opaque_inset),
                  ImVec2(plot.max.x - opaque_inset, plot.max.y - opaque_inset));

        // The part or the run of quiet parts under the pointer, in numbers.
        const HistoryHover hover =
            hovered ? history_hover_at(history_geometry(plot), ImGui::GetIO().MousePos.x, snapshot) : HistoryHover{};
        if (hover.kind != HistoryHover::Nothing) {
            char details[details_text_capacity];
            const auto index = static_cast<std::size_t>(hover.index);
            if (hover.kind == HistoryHover::Part) format_part_details(snapshot.history[index], details);
            else format_quiet_details(quiet_run_before(snapshot, index), details);
            place_details(history_geometry(plot), hover, snapshot, details);
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(details);
            ImGui::EndTooltip();
        }
    });
}

} // namespace stavel
