/*
 * Draws a centre-zero gain bar straight into the current ImGui window's draw list. gain_meter
 * first reserves the layout space, then maps decibels to screen x through one GainScale, so bar,
 * ticks and labels agree on position. Painting runs back to front, each shape covering those
 * before it, with the labels last.
 */
#include "gain_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "ui/fonts.h"
#include "ui/palette.h"

namespace stavel {
namespace {

constexpr float label_gap_pt = 3.0f;
constexpr ImU32 reach_fill = IM_COL32(30, 32, 37, 255); // inside the Range: the gain can go there

struct GainScale {
    float left, right;
    // Floors to a whole coordinate and stops at the ends: with left 0 and right 200, +12 dB gives
    // t = 0.5 and x = 150, while +30 dB stays at 200.
    float x(float db) const {
        const float t = std::clamp(db / gain_meter_scale_db, -1.0f, 1.0f);
        return std::floor(0.5f * (left + right) + t * 0.5f * (right - left));
    }
};

// Labels near an end slide inward instead of overhanging it. The text must fit between left and
// right, as std::clamp needs ordered bounds.
void paint_centred(ImDrawList& painter, float centre_x, float top, const char* text, float left, float right) {
    const ImVec2 size = ui::text_size(text, gain_meter_text_pt);
    const float x = std::clamp(std::floor(centre_x - 0.5f * size.x), left, right - size.x);
    ui::paint_text(&painter, ImVec2(x, top), text, gain_meter_text_pt, ui::palette::text_muted);
}

} // namespace

void format_range_tick(float db, char (&out)[16]) {
    const long rounded = std::lround(db);
    // Tested after rounding, because %+ld would print zero as "+0": -0.4 gives "0", -12.5 gives
    // "-13".
    if (rounded == 0) std::snprintf(out, sizeof(out), "0");
    else std::snprintf(out, sizeof(out), "%+ld", rounded);
}

void gain_meter(float gain_db, float range_db, float width, bool dimmed) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float label_h = ui::text_size("0", gain_meter_text_pt).y;
    ImGui::Dummy(ImVec2(width, gain_meter_bar_pt + label_gap_pt + label_h));

    const GainScale scale{at.x, at.x + width};
    const float top = at.y;
    const float bottom = at.y + gain_meter_bar_pt;
    const float range = std::clamp(range_db, 0.0f, gain_meter_scale_db);
    painter.AddRectFilled(ImVec2(scale.left, top), ImVec2(scale.right, bottom), ui::palette::extreme_fill, 2.0f);
    painter.AddRectFilled(ImVec2(scale.x(-range), top), ImVec2(scale.x(range), bottom), reach_fill);

    const float centre = scale.x(0.0f);
    const float to = scale.x(gain_db);
    // Both ends are whole numbers, so this skips a bar of no width. A cut lies left of centre,
    // hence the min and max.
    if (std::fabs(to - centre) >= 1.0f)
        painter.AddRectFilled(ImVec2(std::min(centre, to), top + 2.0f), ImVec2(std::max(centre, to), bottom - 2.0f),
                              dimmed ? ui::palette::track : ui::palette::accent);
    painter.AddLine(ImVec2(centre, top - 2.0f), ImVec2(centre, bottom + 2.0f), ui::palette::text_strong, 1.0f);
    for (const float tick : {-range, range})
        painter.AddLine(ImVec2(scale.x(tick), top - 2.0f), ImVec2(scale.x(tick), bottom + 2.0f),
                        ui::palette::text_muted, 1.0f);
    painter.AddRect(ImVec2(scale.left, top), ImVec2(scale.right, bottom), ui::palette::border, 2.0f, 0, 1.0f);

    // The ticks' values under them; a Range too narrow for three labels shows its ticks' alone.
    const float label_top = bottom + label_gap_pt;
    char low[16], high[16];
    format_range_tick(-range, low);
    format_range_tick(range, high);
    const float room = scale.x(range) - centre;
    // Below 0.5 dB both ends round to "0", so one label at the centre replaces them.
    if (range < 0.5f) {
        paint_centred(painter, centre, label_top, "0", scale.left, scale.right);
        return;
    }
    paint_centred(painter, scale.x(-range), label_top, low, scale.left, scale.right);
    paint_centred(painter, scale.x(range), label_top, high, scale.left, scale.right);
    if (room > 2.0f * ui::text_size(high, gain_meter_text_pt).x)
        paint_centred(painter, centre, label_top, "0", scale.left, scale.right);
}

} // namespace stavel
