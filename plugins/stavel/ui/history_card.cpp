#include "history_card.h"

#include <algorithm>
#include <cstdio>

#include "card.h"
#include "ui/fonts.h"
#include "ui/palette.h"

namespace stavel {
namespace {

// Straight-alpha forms of the graph's colours (ImU32 is not premultiplied).
constexpr ImU32 scale_line_colour = IM_COL32(32, 35, 40, 255);
constexpr ImU32 bar_over_gate_colour = IM_COL32(184, 191, 204, 115);  // premultiplied (83, 86, 92, 115)
constexpr ImU32 bar_below_gate_colour = IM_COL32(70, 73, 82, 153);   // premultiplied (42, 44, 49, 153)
constexpr ImU32 target_line_colour = IM_COL32(255, 1, 96, 128);      // accent at half opacity

constexpr float plot_left_pad = 44.0f;
constexpr float plot_right_pad = 12.0f;
constexpr float plot_top_pad = 30.0f;
constexpr float plot_bottom_pad = 12.0f;
constexpr float corner_radius = 2.0f;
constexpr float title_text_pt = 11.0f;
constexpr float scale_text_pt = 10.0f;
constexpr float target_text_pt = 10.0f;
constexpr float scale_levels_lufs[] = {-36.0f, -24.0f, -12.0f, 0.0f};

ImVec2 right_top(ImVec2 anchor, ImVec2 size) { return ImVec2(anchor.x - size.x, anchor.y); }

} // namespace

float HistoryGeometry::y(float lufs) const {
    const float h = y0 - top;
    return y0 - std::clamp((lufs - history_floor_lufs) / -history_floor_lufs, 0.0f, 1.0f) * h;
}

float HistoryGeometry::slot_x(uint64_t k, uint64_t n) const {
    const auto slot = static_cast<float>(history_capacity - n + k);
    return x0 + slot * slot_w;
}

HistoryGeometry history_geometry(const ImRect& r) {
    HistoryGeometry g;
    g.x0 = r.Min.x + plot_left_pad;
    g.x1 = r.Max.x - plot_right_pad;
    g.top = r.Min.y + plot_top_pad;
    g.y0 = r.Max.y - plot_bottom_pad;
    g.slot_w = (g.x1 - g.x0) / static_cast<float>(history_capacity);
    return g;
}

void paint_history(ImDrawList& painter, const ImRect& r, float target_lufs, const Snapshot& snapshot) {
    const HistoryGeometry g = history_geometry(r);
    painter.PushClipRect(r.Min, r.Max, true);

    painter.AddRectFilled(r.Min, r.Max, ui::palette::extreme_fill, corner_radius);

    char title[64];
    std::snprintf(title, sizeof(title), "LAST %u PARTS \xC2\xB7 LOUDNESS OF THE FIRST 100 MS", history_capacity);
    ui::paint_text(&painter, ImVec2(r.Min.x + 10.0f, r.Min.y + 8.0f), title, title_text_pt, ui::palette::text_muted);
    const char* legend = "bar: in \xC2\xB7 mark: out";
    ui::paint_text(&painter,
                   right_top(ImVec2(r.Max.x - 12.0f, r.Min.y + 8.0f), ui::text_size(legend, title_text_pt)),
                   legend, title_text_pt, ui::palette::text_muted);

    for (const float level : scale_levels_lufs) {
        const float y = g.y(level);
        painter.AddLine(ImVec2(g.x0, y), ImVec2(g.x1, y), scale_line_colour, 1.0f);
        char label[8];
        std::snprintf(label, sizeof(label), "%.0f", static_cast<double>(level));
        const ImVec2 size = ui::text_size(label, scale_text_pt, ui::FontFamily::Monospace);
        ui::paint_text(&painter, ImVec2(g.x0 - 6.0f - size.x, y - 0.5f * size.y), label, scale_text_pt,
                       ui::palette::track, ui::FontFamily::Monospace);
    }

    // The engine never sends more than 32 parts; if it did, the newest 32 are shown.
    const uint64_t n = std::min<uint64_t>(snapshot.part_count, history_capacity);
    for (uint64_t k = 0; k < n; ++k) {
        const PartRecord& part = snapshot.history[k];
        const float x = g.slot_x(k, n);
        painter.AddRectFilled(ImVec2(x + 0.2f * g.slot_w, g.y(part.loudness_in)), ImVec2(x + 0.8f * g.slot_w, g.y0),
                              part.below_gate ? bar_below_gate_colour : bar_over_gate_colour, 1.0f);
        // A part below the gate kept the previous gain: it has no out mark.
        if (!part.below_gate) {
            const float y_out = g.y(part.loudness_in + part.gain_db);
            painter.AddLine(ImVec2(x + 0.1f * g.slot_w, y_out), ImVec2(x + 0.9f * g.slot_w, y_out), ui::palette::accent,
                            3.0f);
        }
    }

    const float y_target = g.y(target_lufs);
    painter.AddLine(ImVec2(g.x0, y_target), ImVec2(g.x1, y_target), target_line_colour, 1.0f);
    char target_label[48];
    std::snprintf(target_label, sizeof(target_label), "TARGET %.1f LUFS", static_cast<double>(target_lufs));
    const ImVec2 label_size = ui::text_size(target_label, target_text_pt);
    ui::paint_text(&painter, ImVec2(g.x0 + 4.0f, y_target - 3.0f - label_size.y), target_label, target_text_pt,
                   ui::palette::accent);

    painter.AddRect(r.Min, r.Max, ui::palette::border, corner_radius, 0, 1.0f);
    painter.PopClipRect();
}

void draw_history_card(const Settings& settings, const Snapshot& snapshot) {
    const float width = ImGui::GetContentRegionAvail().x - 2.0f * card_margin_pt;
    draw_card(width, [&] {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImRect plot(at, ImVec2(at.x + width, at.y + history_plot_height_pt));
        ImGui::Dummy(plot.GetSize());
        paint_history(*ImGui::GetWindowDrawList(), plot, settings.target, snapshot);
    });
}

} // namespace stavel
