#pragma once
// The header's right-hand group, against the right edge, in reading (and Tab) order: where parts
// come from, then (in notes mode) where notes come from, then BYPASS. Changes bypass, source and
// segment of the edited settings.

#include "core/settings.h"
#include "layout.h"

namespace stavel {

inline constexpr const char* bypass_tooltip_text = "Crossfade to the delayed dry signal.";
// The tooltip waits for the pointer to rest this long, so passing over BYPASS shows nothing.
inline constexpr float bypass_tooltip_delay_s = 0.5f;

void draw_header_controls(CentredRow& row, Settings& settings);

// Height the group needs in its row.
float header_controls_height();

} // namespace stavel
