/*
 * Lays out and paints a single row of swatch and name pairs from legend_items. paint_legend asks
 * legend_width whether the row fits at the normal text size, then walks the same items from left
 * to right, painting each sample before its name. Both functions add up the same swatch and gap
 * constants, so a change to the spacing in one must be made in the other, or the fit test measures
 * a different row from the one painted.
 */
#include "history_legend.h"

#include <cmath>

#include "history_colours.h"
#include "ui/fonts.h"
#include "ui/palette.h"

namespace stavel {
namespace {

namespace colours = history_colours;

constexpr float swatch_w = 12.0f;
constexpr float swatch_text_gap = 4.0f;
constexpr float item_gap = 10.0f;

// The sample of one mark in a swatch_w-wide box, `h` tall, from `at`.
void paint_swatch(ImDrawList& painter, LegendSwatch swatch, ImVec2 at, float h) {
    // The text widths of earlier items can make at.x fractional, so the middle is rounded down:
    // at.x = 10.4 gives 16.4, then 16.
    const float mid_x = std::floor(at.x + 0.5f * swatch_w);
    const float mid_y = std::floor(at.y + 0.5f * h);
    const ImVec2 end(at.x + swatch_w, at.y + h);
    // There is no default case: a new LegendSwatch value without a case here would leave an empty
    // box beside its name.
    switch (swatch) {
    case LegendSwatch::Bar:
        painter.AddRectFilled(ImVec2(at.x + 3.0f, at.y + 2.0f), ImVec2(end.x - 3.0f, end.y), colours::bar_over_gate,
                              1.0f);
        break;
    case LegendSwatch::OutMark:
        painter.AddLine(ImVec2(at.x, mid_y), ImVec2(end.x, mid_y), ui::palette::accent, 3.0f);
        break;
    case LegendSwatch::GainLine:
        painter.AddLine(ImVec2(mid_x, at.y + 1.0f), ImVec2(mid_x, end.y), colours::gain_line, 1.0f);
        break;
    case LegendSwatch::Band:
        painter.AddRectFilled(ImVec2(at.x, at.y + 2.0f), ImVec2(end.x, end.y - 1.0f), colours::spread_band);
        painter.AddLine(ImVec2(at.x, mid_y), ImVec2(end.x, mid_y), colours::target_line, 1.0f);
        break;
    case LegendSwatch::OwnTarget:
        painter.AddLine(ImVec2(at.x + 1.0f, mid_y), ImVec2(end.x - 1.0f, mid_y), colours::own_target, 1.0f);
        break;
    case LegendSwatch::QuietMarker:
        painter.AddLine(ImVec2(mid_x, at.y + 1.0f), ImVec2(mid_x, end.y), colours::quiet_marker, 1.0f);
        break;
    case LegendSwatch::HeldBack:
        painter.AddTriangleFilled(ImVec2(mid_x - 2.5f, mid_y + 2.5f), ImVec2(mid_x + 2.5f, mid_y + 2.5f),
                                  ImVec2(mid_x, mid_y - 2.5f), colours::held_back);
        break;
    case LegendSwatch::GateLine:
        // Two dashes, 0 to 4 and 7 to 12 points, stand for the dashed line.
        painter.AddLine(ImVec2(at.x, mid_y), ImVec2(at.x + 4.0f, mid_y), colours::gate_line, 1.0f);
        painter.AddLine(ImVec2(at.x + 7.0f, mid_y), ImVec2(end.x, mid_y), colours::gate_line, 1.0f);
        break;
    }
}

} // namespace

float legend_width(float text_pt) {
    float width = 0.0f;
    for (const LegendItem& item : legend_items)
        width += swatch_w + swatch_text_gap + ui::text_size(item.text, text_pt).x + item_gap;
    // The loop adds a gap after the last item too; it is not part of the row.
    return width - item_gap;
}

void paint_legend(ImDrawList& painter, ImVec2 at, float max_width) {
    // The smaller size is not measured again, so a row still too wide runs past max_width.
    const float text_pt = legend_width(legend_text_pt) <= max_width ? legend_text_pt : legend_small_text_pt;
    float x = at.x;
    for (const LegendItem& item : legend_items) {
        const ImVec2 size = ui::text_size(item.text, text_pt);
        // The swatch height comes from the normal text size even when the smaller one is used, so
        // the samples don't shrink with the names.
        paint_swatch(painter, item.swatch, ImVec2(x, at.y), ui::text_size("Ag", legend_text_pt).y);
        x += swatch_w + swatch_text_gap;
        ui::paint_text(&painter, ImVec2(x, at.y), item.text, text_pt, ui::palette::text_muted);
        x += size.x + item_gap;
    }
}

} // namespace stavel
