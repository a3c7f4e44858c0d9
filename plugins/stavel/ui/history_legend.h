#pragma once
// The legend over the parts history: a small sample of every mark the graph paints, each with
// its name, in one row. GUI thread; paints only.

#include <imgui.h>

#include <array>

namespace stavel {

inline constexpr float legend_text_pt = 11.0f;
// A narrow plot takes the legend a size smaller.
inline constexpr float legend_small_text_pt = 10.0f;

enum class LegendSwatch { Bar, OutMark, GainLine, Band, OwnTarget, QuietMarker, HeldBack, GateLine };

struct LegendItem {
    LegendSwatch swatch;
    const char* text;
};

inline constexpr std::array<LegendItem, 8> legend_items{{
    {LegendSwatch::Bar, "in"},
    {LegendSwatch::OutMark, "out"},
    {LegendSwatch::GainLine, "gain"},
    {LegendSwatch::Band, "target \xC2\xB1 spread"},
    {LegendSwatch::OwnTarget, "earlier target"},
    {LegendSwatch::QuietMarker, "under the gate"},
    {LegendSwatch::HeldBack, "held back by Range"},
    {LegendSwatch::GateLine, "gate"},
}};

// Width the row takes at `text_pt`.
float legend_width(float text_pt);

// The row with its left-top corner at `at`, within `max_width` if the smaller text fits there.
void paint_legend(ImDrawList& painter, ImVec2 at, float max_width);

} // namespace stavel
