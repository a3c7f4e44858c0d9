#pragma once
// An area less the rectangles lying over it, as rectangles that tile the rest: a background
// painted only where nothing opaque covers it costs a software renderer that much less fill.
// Pure geometry; no ImGui context needed, no heap.

#include <imgui.h>

#include <span>

namespace ui {

struct Rect {
    ImVec2 min;
    ImVec2 max;
};

// At most this many holes are cut; further ones are left in the area.
inline constexpr int max_cutout_holes = 8;
// Enough pieces for any max_cutout_holes holes: each band between hole edges has at most one
// piece more than holes.
inline constexpr int max_cutout_pieces = (2 * max_cutout_holes + 1) * (max_cutout_holes + 1);

// Writes into `pieces` rectangles that cover `area` except `holes`, without overlapping one
// another, each edge on an edge of the area or a hole (so neighbours meet without a seam);
// returns how many. Holes may overlap each other or reach outside the area.
int rects_around(const Rect& area, std::span<const Rect> holes, std::span<Rect, max_cutout_pieces> pieces);

} // namespace ui
