/*
 * Cuts an area into horizontal bands at its holes' top and bottom edges, then sweeps each band
 * left to right and emits the gaps as rectangles. Holes are clipped to the area first, so the band
 * and sweep steps need no bounds checks of their own. Pieces come out top to bottom, and left to
 * right within a band.
 */
#include "ui/rect_cutout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ui {
namespace {

// The holes clipped to the area; empty ones dropped.
int clipped_holes(const Rect& area, std::span<const Rect> holes, std::array<Rect, max_cutout_holes>& out) {
    int count = 0;
    for (const Rect& hole : holes.first(std::min<std::size_t>(holes.size(), max_cutout_holes))) {
        const Rect clipped{ImVec2(std::max(hole.min.x, area.min.x), std::max(hole.min.y, area.min.y)),
                           ImVec2(std::min(hole.max.x, area.max.x), std::min(hole.max.y, area.max.y))};
        // A hole wholly outside the area clips to min >= max on some axis, so this test drops it
        // too.
        if (clipped.min.x < clipped.max.x && clipped.min.y < clipped.max.y) out[count++] = clipped;
    }
    return count;
}

// Insertion sort of the first `count` items: a handful at most.
template <typename T, std::size_t N, typename Less>
void sort_first(std::array<T, N>& items, int count, Less less) {
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
}

} // namespace

int rects_around(const Rect& area, std::span<const Rect> holes, std::span<Rect, max_cutout_pieces> pieces) {
    std::array<Rect, max_cutout_holes> cut{};
    const int hole_count = clipped_holes(area, holes, cut);

    // Bands between every top and bottom edge; in each, the gaps between the holes spanning it.
    std::array<float, 2 * max_cutout_holes + 2> edges{};
    int edge_count = 0;
    edges[edge_count++] = area.min.y;
    edges[edge_count++] = area.max.y;
    for (int i = 0; i < hole_count; ++i) {
        edges[edge_count++] = cut[i].min.y;
        edges[edge_count++] = cut[i].max.y;
    }
    // std::unique removes only adjacent duplicates, so the edges must be sorted first. For y 0 to
    // 100 and a hole from 30 to 50, they become 0, 30, 50, 100: three bands.
    sort_first(edges, edge_count, [](float a, float b) { return a < b; });
    edge_count = static_cast<int>(std::unique(edges.begin(), edges.begin() + edge_count) - edges.begin());

    int piece_count = 0;
    for (int band = 0; band + 1 < edge_count; ++band) {
        const float top = edges[band], bottom = edges[band + 1];
        if (!(top < bottom)) continue; // an area of no height
        std::array<Rect, max_cutout_holes> across{};
        int across_count = 0;
        // No hole edge falls inside a band, so a hole either spans it fully or misses it.
        for (int i = 0; i < hole_count; ++i)
            if (cut[i].min.y <= top && cut[i].max.y >= bottom) across[across_count++] = cut[i];
        sort_first(across, across_count, [](const Rect& a, const Rect& b) { return a.min.x < b.min.x; });
        float x = area.min.x;
        for (int i = 0; i < across_count; ++i) {
            if (across[i].min.x > x) pieces[piece_count++] = {ImVec2(x, top), ImVec2(across[i].min.x, bottom)};
            // The max keeps x from moving back over a nested hole: after 10 to 50, a hole from 20
            // to 30 leaves x at 50.
            x = std::max(x, across[i].max.x);
        }
        if (x < area.max.x) pieces[piece_count++] = {ImVec2(x, top), ImVec2(area.max.x, bottom)};
    }
    return piece_count;
}

} // namespace ui
