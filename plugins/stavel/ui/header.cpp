/*
 * Lays the header out as one CentredRow: the accent bar, title and subtitle are placed from the
 * left, then the same row goes to draw_header_controls, which fills it from the right edge. The
 * texts are measured first because the row must know its height before it can centre anything.
 */
#include "header.h"

#include <algorithm>

#include "header_controls.h"
#include "layout.h"
#include "ui/fonts.h"
#include "ui/palette.h"

namespace stavel {
namespace {

constexpr float accent_bar_width_pt = 4.0f;
constexpr float accent_bar_height_pt = 26.0f;
constexpr float title_text_pt = 26.0f;
constexpr float subtitle_text_pt = 12.0f;
constexpr const char* title = "STAVEL";
constexpr const char* subtitle = "SWITCH-UP LEVELLER";

} // namespace

void draw_header(Settings& settings) {
    const ImVec2 title_size = ui::text_size(title, title_text_pt, ui::FontFamily::Medium);
    const ImVec2 subtitle_size = ui::text_size(subtitle, subtitle_text_pt);
    CentredRow row(std::max({accent_bar_height_pt, title_size.y, header_controls_height()}));

    // The bar is painted straight into the draw list, so it needs the returned corner; the two
    // texts below are drawn at the cursor that place_left moves.
    const ImVec2 bar = row.place_left(ImVec2(accent_bar_width_pt, accent_bar_height_pt));
    ImGui::GetWindowDrawList()->AddRectFilled(bar, ImVec2(bar.x + accent_bar_width_pt, bar.y + accent_bar_height_pt),
                                              ui::palette::accent, 1.0f);
    row.place_left(title_size);
    ui::text(title, title_text_pt, ui::palette::text_strong, ui::FontFamily::Medium);
    row.place_left(subtitle_size);
    ui::text(subtitle, subtitle_text_pt, ui::palette::text_muted);

    draw_header_controls(row, settings);
}

} // namespace stavel
