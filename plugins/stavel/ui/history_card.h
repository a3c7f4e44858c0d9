#pragma once
// The right card of the body row: the last 32 parts, each a bar up to its measured loudness (in)
// and a mark at its loudness after its gain (out), on a fixed −42..0 LUFS scale, with a line at
// the target, a thin line from each bar's top to its mark (the gain given) and a faint band of
// the output spread around the target. Painted directly into a plot rectangle.

#include <imgui.h>

#include "core/settings.h"
#include "core/snapshot.h"

namespace stavel {

inline constexpr float history_plot_height_pt = 300.0f;
inline constexpr float history_floor_lufs = -42.0f;
inline constexpr const char* history_unit_text = "LUFS";

// The plot rectangle R, screen points.
struct PlotRect {
    ImVec2 min;
    ImVec2 max;
};

// Where things go inside the plot rectangle R.
struct HistoryGeometry {
    float x0 = 0.0f;     // plot left
    float x1 = 0.0f;     // plot right
    float top = 0.0f;    // plot top (0 LUFS)
    float y0 = 0.0f;     // plot bottom (−42 LUFS)
    float slot_w = 0.0f; // width of one of the 32 part slots

    // Height of a loudness on the plot; louder or quieter values stay at the edge.
    float y(float lufs) const;
    // Left edge of the slot of part k of n (oldest first); the newest is in the rightmost slot.
    float slot_x(uint64_t k, uint64_t n) const;
};

HistoryGeometry history_geometry(const PlotRect& plot_rect);

// Paints the graph into `plot_rect` (clipped to it).
void paint_history(ImDrawList& painter, const PlotRect& plot_rect, float target_lufs, const Snapshot& snapshot);

// Index (oldest first) of the part whose slot holds `x`, or −1 where there is none.
int history_part_at(const HistoryGeometry& g, float x, const Snapshot& snapshot);

// "in -20.0 LUFS / out -14.0 LUFS / gain +6.0 dB" on three lines, and a fourth for a part below
// the gate: what the tooltip over a part says.
void format_part_details(const PartRecord& part, char (&out)[160]);

// The card with the graph, taking all the width left in the row; hovering a part shows its
// numbers.
void draw_history_card(const Settings& settings, const Snapshot& snapshot);

} // namespace stavel
