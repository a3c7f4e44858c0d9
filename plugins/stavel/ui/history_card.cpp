#include "history_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "card.h"
#include "ui/fonts.h"
#include "ui/number_text.h"
#include "ui/palette.h"

namespace stavel {
namespace {

// Straight-alpha forms of the graph's colours (ImU32 is not premultiplied).
constexpr ImU32 scale_line_colour = IM_COL32(32, 35, 40, 255);
constexpr ImU32 bar_over_gate_colour = IM_COL32(184, 191, 204, 115); // premultiplied (83, 86, 92, 115)
constexpr ImU32 target_line_colour = IM_COL32(255, 1, 96, 128);      // accent at half opacity
constexpr ImU32 gain_line_colour = IM_COL32(255, 1, 96, 90);         // from a bar's top to its mark
constexpr ImU32 spread_band_colour = IM_COL32(255, 1, 96, 22);       // target ± the output spread
constexpr ImU32 own_target_colour = IM_COL32(255, 1, 96, 170);       // a part's target, where it was another
constexpr ImU32 quiet_marker_colour = IM_COL32(96, 101, 112, 255);   // a run of parts under the gate

constexpr float plot_left_pad = 44.0f;
constexpr float plot_right_pad = 12.0f;
constexpr float plot_top_pad = 30.0f;
constexpr float plot_bottom_pad = 12.0f;
constexpr float corner_radius = 2.0f;
constexpr float title_text_pt = 11.0f;
constexpr float scale_text_pt = 10.0f;
constexpr float target_text_pt = 10.0f;
constexpr float scale_levels_lufs[] = {-36.0f, -24.0f, -12.0f, 0.0f};
constexpr float scale_label_gap_pt = 6.0f;
constexpr float empty_text_pt = 12.0f;
// A bar shorter than this is not drawn: a silent part would leave a sliver on the bottom line.
constexpr float min_bar_height_pt = 0.5f;
constexpr const char* bypassed_note_text = "The output is the delayed dry signal.";
constexpr ImU32 bypassed_veil_colour = IM_COL32(9, 10, 11, 190); // the plot's fill over the parts
// Targets closer than this to the target now draw as the target line alone.
constexpr float same_target_db = 0.05f;
// Around a slot boundary, this share of a slot on either side belongs to its quiet marker.
constexpr float marker_reach_slots = 0.2f;

ImVec2 right_top(ImVec2 anchor, ImVec2 size) { return ImVec2(anchor.x - size.x, anchor.y); }

// The levelling is not heard: the parts fade under the plot's fill, and the label says why.
void paint_bypassed(ImDrawList& painter, const PlotRect& r) {
    painter.AddRectFilled(r.min, r.max, bypassed_veil_colour, corner_radius);
    const ImVec2 size = ui::text_size(bypassed_text, bypassed_text_pt, ui::FontFamily::Medium);
    const ImVec2 at(std::floor(0.5f * (r.min.x + r.max.x - size.x)), std::floor(0.5f * (r.min.y + r.max.y - size.y)));
    ui::paint_text(&painter, at, bypassed_text, bypassed_text_pt, ui::palette::accent, ui::FontFamily::Medium);
    const ImVec2 note_size = ui::text_size(bypassed_note_text, empty_text_pt);
    ui::paint_text(&painter, ImVec2(std::floor(0.5f * (r.min.x + r.max.x - note_size.x)), at.y + size.y + 4.0f),
                   bypassed_note_text, empty_text_pt, ui::palette::text_muted);
}

} // namespace

float HistoryGeometry::y(float lufs) const {
    const float h = y0 - top;
    return y0 - std::clamp((lufs - history_floor_lufs) / -history_floor_lufs, 0.0f, 1.0f) * h;
}

float HistoryGeometry::slot_x(uint64_t k, uint64_t n) const {
    const auto slot = static_cast<float>(history_capacity - n + k);
    return x0 + slot * slot_w;
}

HistoryGeometry history_geometry(const PlotRect& r) {
    HistoryGeometry g;
    g.x0 = r.min.x + plot_left_pad;
    g.x1 = r.max.x - plot_right_pad;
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
    return look;
}

void paint_history(ImDrawList& painter, const PlotRect& r, float target_lufs, const Snapshot& snapshot,
                   HistoryLook look) {
    const HistoryGeometry g = history_geometry(r);
    painter.PushClipRect(r.min, r.max, true);

    painter.AddRectFilled(r.min, r.max, ui::palette::extreme_fill, corner_radius);

    char title[64];
    std::snprintf(title, sizeof(title), "LAST %u PARTS \xC2\xB7 LOUDNESS OF THE FIRST 100 MS", history_capacity);
    ui::paint_text(&painter, ImVec2(r.min.x + 10.0f, r.min.y + 8.0f), title, title_text_pt, ui::palette::text_muted);
    const char* legend = "bar: in \xC2\xB7 mark: out";
    ui::paint_text(&painter, right_top(ImVec2(r.max.x - 12.0f, r.min.y + 8.0f), ui::text_size(legend, title_text_pt)),
                   legend, title_text_pt, ui::palette::text_muted);

    // Roboto's digits share one width, so the right-aligned labels line up digit by digit.
    for (const float level : scale_levels_lufs) {
        const float y = g.y(level);
        painter.AddLine(ImVec2(g.x0, y), ImVec2(g.x1, y), scale_line_colour, 1.0f);
        char label[8];
        std::snprintf(label, sizeof(label), "%.0f", static_cast<double>(level));
        const ImVec2 size = ui::text_size(label, scale_text_pt);
        ui::paint_text(&painter, ImVec2(g.x0 - scale_label_gap_pt - size.x, y - 0.5f * size.y), label, scale_text_pt,
                       ui::palette::text_muted);
    }
    // The axis's unit, under its top label.
    const ImVec2 unit_size = ui::text_size(history_unit_text, scale_text_pt);
    ui::paint_text(&painter, ImVec2(g.x0 - scale_label_gap_pt - unit_size.x, g.y(0.0f) + 0.5f * unit_size.y + 2.0f),
                   history_unit_text, scale_text_pt, ui::palette::text_muted);

    // How far parts still spread after levelling, around where they should land.
    if (std::isfinite(snapshot.spread_out) && snapshot.spread_out > 0.0f)
        painter.AddRectFilled(ImVec2(g.x0, g.y(target_lufs + snapshot.spread_out)),
                              ImVec2(g.x1, g.y(target_lufs - snapshot.spread_out)), spread_band_colour);

    if (snapshot.part_count == 0) {
        const char* empty = look.midi_missing ? no_midi_plot_text : empty_plot_text;
        const ImVec2 size = ui::text_size(empty, empty_text_pt);
        ui::paint_text(&painter,
                       ImVec2(std::floor(0.5f * (g.x0 + g.x1 - size.x)), std::floor(0.5f * (g.top + g.y0 - size.y))),
                       empty, empty_text_pt, ui::palette::text_muted);
    }

    // The engine never sends more than 32 parts; if it did, the newest 32 are shown.
    const uint64_t n = std::min<uint64_t>(snapshot.part_count, history_capacity);
    for (uint64_t k = 0; k < n; ++k) {
        const PartRecord& part = snapshot.history[k];
        const float x = g.slot_x(k, n);
        const float y_in = g.y(part.loudness_in);
        if (g.y0 - y_in >= min_bar_height_pt)
            painter.AddRectFilled(ImVec2(x + 0.2f * g.slot_w, y_in), ImVec2(x + 0.8f * g.slot_w, g.y0),
                                  bar_over_gate_colour, 1.0f);
        // A part levelled toward another target than today's shows that one: its mark sits on it.
        if (std::fabs(part.target_lufs - target_lufs) >= same_target_db) {
            const float y_own = g.y(part.target_lufs);
            painter.AddLine(ImVec2(x + 0.05f * g.slot_w, y_own), ImVec2(x + 0.95f * g.slot_w, y_own), own_target_colour,
                            1.0f);
        }
        const float y_out = g.y(part.loudness_in + part.gain_db);
        const float x_mid = std::floor(x + 0.5f * g.slot_w);
        if (std::fabs(y_out - y_in) >= 1.0f) // the gain given, from the bar's top to its mark
            painter.AddLine(ImVec2(x_mid, y_in), ImVec2(x_mid, y_out), gain_line_colour, 1.0f);
        painter.AddLine(ImVec2(x + 0.1f * g.slot_w, y_out), ImVec2(x + 0.9f * g.slot_w, y_out), ui::palette::accent,
                        3.0f);
    }
    // Parts under the gate kept the gain and take no slot: each run of them is one thin line
    // where it fell, between the parts around it (after the newest at the plot's right end).
    for (uint64_t k = 0; k <= n; ++k) {
        if (quiet_run_before(snapshot, k).parts == 0) continue;
        const float x = std::floor(k < n ? g.slot_x(k, n) : g.x1);
        painter.AddLine(ImVec2(x, g.top), ImVec2(x, g.y0), quiet_marker_colour, 1.0f);
    }

    const float y_target = g.y(target_lufs);
    painter.AddLine(ImVec2(g.x0, y_target), ImVec2(g.x1, y_target), target_line_colour, 1.0f);
    char target_label[48];
    char target_number[16];
    ui::format_one_decimal(target_lufs, target_number, sizeof(target_number));
    std::snprintf(target_label, sizeof(target_label), "TARGET %s LUFS", target_number);
    const ImVec2 label_size = ui::text_size(target_label, target_text_pt);
    ui::paint_text(&painter, ImVec2(g.x0 + 4.0f, y_target - 3.0f - label_size.y), target_label, target_text_pt,
                   ui::palette::accent);

    if (look.bypassed) paint_bypassed(painter, r);

    painter.AddRect(r.min, r.max, ui::palette::border, corner_radius, 0, 1.0f);
    painter.PopClipRect();
}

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
    std::snprintf(out, sizeof(out), "in %.1f LUFS\nout %.1f LUFS\ngain %s dB\ntarget %.1f LUFS",
                  static_cast<double>(part.loudness_in), static_cast<double>(out_lufs), gain,
                  static_cast<double>(part.target_lufs));
}

void format_quiet_details(const QuietRun& run, char (&out)[details_text_capacity]) {
    const char* parts = run.parts == 1 ? "part" : "parts";
    if (run.loudest_lufs < silence_lufs)
        std::snprintf(out, sizeof(out), "silent \xC2\xB7 %u %s\nthe gain was kept", run.parts, parts);
    else
        std::snprintf(out, sizeof(out), "under the gate \xC2\xB7 %u %s\nthe loudest %.1f LUFS\nthe gain was kept",
                      run.parts, parts, static_cast<double>(run.loudest_lufs));
}

void draw_history_card(const Settings& settings, const Snapshot& snapshot) {
    const float width = ImGui::GetContentRegionAvail().x - 2.0f * card_margin_pt;
    draw_card(width, [&] {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const PlotRect plot{at, ImVec2(at.x + width, at.y + history_plot_height_pt)};
        ImGui::Dummy(ImVec2(width, history_plot_height_pt));
        const bool hovered = ImGui::IsItemHovered();
        paint_history(*ImGui::GetWindowDrawList(), plot, settings.target, snapshot, history_look(settings, snapshot));

        // The part or the run of quiet parts under the pointer, in numbers.
        const HistoryHover hover =
            hovered ? history_hover_at(history_geometry(plot), ImGui::GetIO().MousePos.x, snapshot) : HistoryHover{};
        if (hover.kind != HistoryHover::Nothing) {
            char details[details_text_capacity];
            const auto index = static_cast<std::size_t>(hover.index);
            if (hover.kind == HistoryHover::Part) format_part_details(snapshot.history[index], details);
            else format_quiet_details(quiet_run_before(snapshot, index), details);
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(details);
            ImGui::EndTooltip();
        }
    });
}

} // namespace stavel
