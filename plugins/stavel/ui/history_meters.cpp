/*
 * Paints two vertical bars, input and output, centred as a pair in the column that the geometry
 * sets aside. paint_loudness_meters works out the shared positions and calls paint_meter once for
 * each bar with its label, loudness and fill. Bar heights come from the plot's own g.y, which
 * keeps them level with the parts beside them.
 */
#include "history_meters.h"

#include <cmath>
#include <cstdio>

#include "history_colours.h"
#include "ui/fonts.h"
#include "ui/number_text.h"
#include "ui/palette.h"

namespace stavel {
namespace {

namespace colours = history_colours;

constexpr float bar_w = 20.0f;
constexpr float bar_gap = 8.0f;

struct MeterSpec {
    const char* label;
    float lufs;
    ImU32 fill;
};

void paint_centred(ImDrawList& painter, float centre_x, float top, const char* text, ImU32 colour) {
    const ImVec2 size = ui::text_size(text, meter_text_pt);
    ui::paint_text(&painter, ImVec2(std::floor(centre_x - 0.5f * size.x), top), text, meter_text_pt, colour);
}

void paint_meter(ImDrawList& painter, const HistoryGeometry& g, float left, float values_top, const MeterSpec& m) {
    const ImVec2 min(left, g.top);
    const ImVec2 max(left + bar_w, g.y0);
    painter.AddRectFilled(min, max, colours::meter_track);
    const float y = g.y(m.lufs);
    // A reading that is infinite or not a number leaves the track empty, and so does a fill under
    // half a point tall.
    if (std::isfinite(m.lufs) && g.y0 - y >= 0.5f) painter.AddRectFilled(ImVec2(min.x, y), max, m.fill);
    const float centre = left + 0.5f * bar_w;
    char value[16];
    format_meter_value(m.lufs, value);
    paint_centred(painter, centre, values_top, value, ui::palette::text_strong);
    paint_centred(painter, centre, g.y0 + 4.0f, m.label, ui::palette::text_muted);
}

} // namespace

void format_meter_value(float lufs, char (&out)[16]) {
    // Written as a negated >= so that NaN, which fails every ordered comparison, also gets the
    // dash.
    if (!(lufs >= momentary_floor_lufs)) {               // silence, or too quiet to read on a -42..0 scale
        std::snprintf(out, sizeof(out), "\xE2\x80\x94"); // an em dash
        return;
    }
    ui::format_one_decimal(lufs, out, sizeof(out));
}

void paint_loudness_meters(ImDrawList& painter, const HistoryGeometry& g, float rect_top, const Snapshot& snapshot) {
    const float centre = 0.5f * (g.meters_x0 + g.meters_x1);
    paint_centred(painter, centre, rect_top + 8.0f, meters_caption, ui::palette::text_muted);
    // Half the pair's width left of the centre: in a 64 point column starting at 0, 32 - 20 - 4 =
    // 8, which leaves 8 points free on both sides.
    const float left = std::floor(centre - bar_w - 0.5f * bar_gap);
    // Measured once from a digit, so both values share one line even when one is a dash.
    const float values_top = g.top - 4.0f - ui::text_size("0", meter_text_pt).y;
    paint_meter(painter, g, left, values_top, {meter_in_label, snapshot.momentary_in_lufs, colours::meter_in});
    paint_meter(painter, g, left + bar_w + bar_gap, values_top,
                {meter_out_label, snapshot.momentary_out_lufs, colours::meter_out});
}

} // namespace stavel
