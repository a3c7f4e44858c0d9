#pragma once
// The right card of the body row: the last 32 parts, each a bar up to its measured loudness (in)
// and a mark at its loudness after its gain (out), on a fixed −42..0 LUFS scale, with a line at
// the target. Painted directly into a plot rectangle; no interaction.

#include <imgui.h>
#include <imgui_internal.h>

#include "core/settings.h"
#include "core/snapshot.h"

namespace stavel {

inline constexpr float history_plot_height_pt = 300.0f;
inline constexpr float history_floor_lufs = -42.0f;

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

HistoryGeometry history_geometry(const ImRect& plot_rect);

// Paints the graph into `plot_rect` (clipped to it).
void paint_history(ImDrawList& painter, const ImRect& plot_rect, float target_lufs, const Snapshot& snapshot);

// The card with the graph, taking all the width left in the row.
void draw_history_card(const Settings& settings, const Snapshot& snapshot);

} // namespace stavel
