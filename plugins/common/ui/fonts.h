#pragma once
// The theme's fonts and text at a given size. ImGui rasterises every font at fixed pixel sizes,
// so each family is baked at a ladder of sizes; a request picks the nearest baked size at or above
// it and scales the rest of the way (at most one ladder step), which keeps 10..34 pt text sharp.
//
// Families, as the editor asks for them:
//   Proportional - "regular" (Roboto Condensed Regular), then ImGui's built-in font as fallback
//   Medium       - "medium"  (Roboto Condensed Medium), then ImGui's built-in font as fallback
//   Monospace    - ImGui's built-in font alone, baked at its native 13 pt
//
// Everything here runs on the GUI thread, on the current ImGui context, and allocates nothing
// once the atlas is built.

#include <imgui.h>

namespace ui {

enum class FontFamily { Proportional, Medium, Monospace };

// Point sizes baked for "regular" and "medium".
inline constexpr float baked_font_sizes_pt[] = {10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 34};

// Body and button text.
inline constexpr float body_text_size_pt = 16.0f;

// Clears `atlas` and adds the theme's fonts at `pixels_per_point` pixels per point. Returns
// "regular" at the body size, the font unstyled text uses. Does not build the atlas.
ImFont* add_theme_fonts(ImFontAtlas& atlas, float pixels_per_point);

// The baked font of `family` nearest at or above `size_pt` (the largest if none is), on the
// current context. Never null once add_theme_fonts has run; null before.
ImFont* find_font(FontFamily family, float size_pt);

// "regular" and "medium" at the body size.
ImFont* font_regular();
ImFont* font_medium();

// Pushes `family` at `size_pt` for the widgets and text submitted in its scope; the current
// window's font scale covers the step from the baked size. Use inside a window only.
class ScopedFont {
public:
    ScopedFont(FontFamily family, float size_pt);
    ~ScopedFont();
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

private:
    float saved_window_scale_ = 1.0f;
    bool scaled_ = false;
};

// A text item in the layout at `size_pt` and `colour`.
void text(const char* text, float size_pt, ImU32 colour, FontFamily family = FontFamily::Proportional);

// Size in points of `text` drawn at `size_pt`, as ImGui measures items (width rounded up).
ImVec2 text_size(const char* text, float size_pt, FontFamily family = FontFamily::Proportional);

// Paints `text` with its top-left corner at `top_left`, outside the layout.
void paint_text(ImDrawList* painter, ImVec2 top_left, const char* text, float size_pt, ImU32 colour,
                FontFamily family = FontFamily::Proportional);

} // namespace ui
