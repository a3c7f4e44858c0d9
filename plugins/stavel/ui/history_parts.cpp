#include "history_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "history_colours.h"
#include "part_label.h"
#include "ui/fonts.h"
#include "ui/palette.h"

namespace stavel {
namespace {

namespace colours = history_colours;

// A bar shorter than this is not drawn: a silent part would leave a sliver on the bottom line.
constexpr float min_bar_height_pt = 0.5f;
// Targets closer than this to the target now draw as the target line alone.
constexpr float same_target_db = 0.05f;
constexpr float held_back_arrow_pt = 5.0f; // height of the arrow; as wide
constexpr float held_back_gap_pt = 3.0f;   // between the out mark and the arrow
constexpr float newest_marker_pt = 4.0f;   // height of the wedge under the newest slot
constexpr float slot_label_gap_pt = 3.0f;  // between the bottom line and the wedge or number

uint64_t shown_parts(const Snapshot& snapshot) { return std::min<uint64_t>(snapshot.part_count, history_capacity); }

// An arrow beside the out mark, pointing where the target was: Range kept the part from it.
void paint_held_back(ImDrawList& painter, float x_mid, float y_out, bool target_above) {
    const float half = 0.5f * held_back_arrow_pt;
    if (target_above) {
        const float base = y_out - 1.5f - held_back_gap_pt;
        painter.AddTriangleFilled(ImVec2(x_mid - half, base), ImVec2(x_mid + half, base),
                                  ImVec2(x_mid, base - held_back_arrow_pt), colours::held_back);
    } else {
        const float base = y_out + 1.5f + held_back_gap_pt;
        painter.AddTriangleFilled(ImVec2(x_mid - half, base), ImVec2(x_mid, base + held_back_arrow_pt),
                                  ImVec2(x_mid + half, base), colours::held_back);
    }
}

void paint_part(ImDrawList& painter, const HistoryGeometry& g, float x, const PartRecord& part, float target_lufs) {
    const float y_in = g.y(part.loudness_in);
    if (g.y0 - y_in >= min_bar_height_pt)
        painter.AddRectFilled(ImVec2(x + 0.2f * g.slot_w, y_in), ImVec2(x + 0.8f * g.slot_w, g.y0),
                              colours::bar_over_gate, 1.0f);
    // A part levelled toward another target than today's shows that one: its mark sits on it.
    if (std::fabs(part.target_lufs - target_lufs) >= same_target_db) {
        const float y_own = g.y(part.target_lufs);
        painter.AddLine(ImVec2(x + 0.05f * g.slot_w, y_own), ImVec2(x + 0.95f * g.slot_w, y_own), colours::own_target,
                        1.0f);
    }
    const float out_lufs = part.loudness_in + part.gain_db;
    const float y_out = g.y(out_lufs);
    const float x_mid = std::floor(x + 0.5f * g.slot_w);
    if (std::fabs(y_out - y_in) >= 1.0f) // the gain given, from the bar's top to its mark
        painter.AddLine(ImVec2(x_mid, y_in), ImVec2(x_mid, y_out), colours::gain_line, 1.0f);
    painter.AddLine(ImVec2(x + 0.1f * g.slot_w, y_out), ImVec2(x + 0.9f * g.slot_w, y_out), ui::palette::accent, 3.0f);
    if (part.held_back) paint_held_back(painter, x + 0.5f * g.slot_w, y_out, part.target_lufs > out_lufs);
}

} // namespace

void paint_parts(ImDrawList& painter, const HistoryGeometry& g, float target_lufs, const Snapshot& snapshot) {
    // The engine never sends more than 32 parts; if it did, the newest 32 are shown.
    const uint64_t n = shown_parts(snapshot);
    for (uint64_t k = 0; k < n; ++k) paint_part(painter, g, g.slot_x(k, n), snapshot.history[k], target_lufs);
}

void paint_quiet_markers(ImDrawList& painter, const HistoryGeometry& g, const Snapshot& snapshot) {
    // Parts under the gate kept the gain and take no slot: each run of them is one thin line
    // where it fell, between the parts around it (after the newest at the plot's right end).
    const uint64_t n = shown_parts(snapshot);
    for (uint64_t k = 0; k <= n; ++k) {
        if (quiet_run_before(snapshot, k).parts == 0) continue;
        const float x = std::floor(k < n ? g.slot_x(k, n) : g.x1);
        painter.AddLine(ImVec2(x, g.top), ImVec2(x, g.y0), colours::quiet_marker, 1.0f);
    }
}

void paint_slot_labels(ImDrawList& painter, const HistoryGeometry& g, const Snapshot& snapshot) {
    const uint64_t n = shown_parts(snapshot);
    if (n == 0) return;
    const float label_top = g.y0 + slot_label_gap_pt + newest_marker_pt + 1.0f;
    const auto label_at = [&](uint64_t k, char(&text)[16]) {
        part_label(snapshot.history[k], text);
        const ImVec2 size = ui::text_size(text, slot_label_text_pt);
        const float centre = g.slot_x(k, n) + 0.5f * g.slot_w;
        // Kept inside the plot at its right end.
        return std::min(std::floor(centre - 0.5f * size.x), g.x1 - size.x);
    };

    // The newest: a wedge under its slot and its label in the strong colour.
    char newest[16];
    const float newest_x = label_at(n - 1, newest);
    const float wedge_x = g.slot_x(n - 1, n) + 0.5f * g.slot_w;
    const float wedge_top = g.y0 + slot_label_gap_pt;
    painter.AddTriangleFilled(ImVec2(wedge_x, wedge_top),
                              ImVec2(wedge_x + newest_marker_pt, wedge_top + newest_marker_pt),
                              ImVec2(wedge_x - newest_marker_pt, wedge_top + newest_marker_pt), colours::newest_marker);
    ui::paint_text(&painter, ImVec2(newest_x, label_top), newest, slot_label_text_pt, colours::newest_marker);

    // Older parts every few numbers, where they leave room for the newest and each other.
    float room_right = newest_x - 4.0f;
    for (uint64_t back = 1; back < n; ++back) {
        const uint64_t k = n - 1 - back;
        if (snapshot.history[k].number % slot_label_every != 0) continue;
        char text[16];
        const float x = label_at(k, text);
        const float width = ui::text_size(text, slot_label_text_pt).x;
        if (x + width > room_right || x < g.x0) continue;
        ui::paint_text(&painter, ImVec2(x, label_top), text, slot_label_text_pt, ui::palette::text_muted);
        room_right = x - 4.0f;
    }
}

} // namespace stavel
