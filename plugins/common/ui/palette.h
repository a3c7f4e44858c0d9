#pragma once
// The editor's named colours. ImU32 is ImGui's packed 8-bit RGBA with straight (not
// premultiplied) alpha: a premultiplied colour (c·a, a) is written here as (c, a), which blends
// to the same pixels.

#include <imgui.h>

namespace ui::palette {

inline constexpr ImU32 accent = IM_COL32(255, 1, 96, 255);         // selection outline, knob arc, focus ring
inline constexpr ImU32 text_strong = IM_COL32(232, 233, 236, 255); // default text, foreground strokes
inline constexpr ImU32 text_muted = IM_COL32(140, 146, 156, 255);  // captions and widget labels
inline constexpr ImU32 track = IM_COL32(70, 74, 82, 255);          // knob track
inline constexpr ImU32 border = IM_COL32(44, 47, 53, 255);         // window and idle widget outlines
inline constexpr ImU32 panel_fill = IM_COL32(14, 15, 17, 255);     // panel background, backdrop bottom
inline constexpr ImU32 backdrop_top = IM_COL32(20, 21, 24, 255);   // top of the window backdrop
inline constexpr ImU32 window_fill = IM_COL32(25, 27, 31, 255);    // floating windows, non-interactive fill
inline constexpr ImU32 extreme_fill = IM_COL32(9, 10, 11, 255);    // darkest background
inline constexpr ImU32 idle_fill = IM_COL32(35, 38, 43, 255);      // idle and open interactive widgets
inline constexpr ImU32 hover_fill = IM_COL32(45, 48, 54, 255);     // hovered widget
inline constexpr ImU32 hover_border = IM_COL32(78, 82, 90, 255);   // hovered outline, top of the knob body
inline constexpr ImU32 pressed_fill = IM_COL32(58, 18, 34, 255);   // pressed widget
inline constexpr ImU32 selection_fill = IM_COL32(110, 6, 46, 255); // selected buttons and text

} // namespace ui::palette
