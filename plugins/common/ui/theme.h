#pragma once
// The editor's look: fonts, text sizes, spacing and colours, installed once per editor window.

#include <imgui.h>

#include "ui/fonts.h"
#include "ui/palette.h"

namespace ui {

// Corner radius of every framed widget, grab and popup, in points.
inline constexpr float widget_corner_radius_pt = 3.0f;

// Installs the theme on `context`: replaces its fonts with the theme's (the atlas is built here,
// so call it before the renderer uploads the font texture), makes "regular" at 16 pt the text
// every unstyled widget uses, and installs the style of apply_theme_style. `pixels_per_point` is
// the window's scale factor: fonts are rasterised at that density and drawn back at 1 / scale, so
// sizes stay in points. GUI thread, once per window, before its first frame. Restores the
// previously current context.
void apply_theme(ImGuiContext* context, float pixels_per_point = 1.0f);

// The theme's spacing, borders, corner radii and colours, applied over ImGui's dark scheme; every
// setting not named keeps what `style` had.
void apply_theme_style(ImGuiStyle& style);

} // namespace ui
