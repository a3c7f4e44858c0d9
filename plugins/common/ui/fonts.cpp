#include "ui/fonts.h"

#include "ui/embedded_fonts.h"

#include "ui/imgui_access.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <span>

namespace ui {
namespace {

constexpr const char* regular_name = "regular";
constexpr const char* medium_name = "medium";
constexpr const char* monospace_name = "monospace";
constexpr float builtin_native_size_pt = 13.0f; // ImGui's built-in font is drawn on a 13-pixel grid

// Latin-1, general punctuation (dashes, quotes, bullet, ellipsis), the euro sign, arrows, the
// minus sign and a few comparison signs. Only glyphs a font actually has are packed.
constexpr ImWchar theme_glyph_ranges[] = {
    0x0020, 0x00FF, 0x2010, 0x205E, 0x20AC, 0x20AC, 0x2190, 0x2193, 0x2212,
    0x2212, 0x221E, 0x221E, 0x2264, 0x2265, 0xFFFD, 0xFFFD, 0,
};

const char* family_name(FontFamily family) {
    switch (family) {
    case FontFamily::Medium: return medium_name;
    case FontFamily::Monospace: return monospace_name;
    case FontFamily::Proportional: break;
    }
    return regular_name;
}

// A theme font at `size_pt`, with ImGui's built-in font merged behind it: glyphs Roboto lacks
// come from there before the font's own fallback character is used.
ImFont* add_family_font(ImFontAtlas& atlas, std::span<const unsigned char> ttf, const char* name, float size_pt,
                        float pixels_per_point) {
    ImFontConfig config;
    // The atlas only reads the bytes; it must not free static data.
    config.FontData = const_cast<unsigned char*>(ttf.data());
    config.FontDataSize = static_cast<int>(ttf.size());
    config.FontDataOwnedByAtlas = false;
    config.FontNo = 0;
    config.SizePixels = size_pt * pixels_per_point;
    // Horizontal oversampling keeps small text even at fractional pen positions; large text gains
    // nothing from it but atlas space.
    config.OversampleH = size_pt <= 20.0f ? 2 : 1;
    config.OversampleV = 1;
    config.GlyphRanges = theme_glyph_ranges;
    // Set before the built-in font is merged, which would otherwise make its private ellipsis
    // glyph the font's ellipsis.
    config.EllipsisChar = 0x2026;
    std::strncpy(config.Name, name, sizeof(config.Name) - 1);
    ImFont* font = atlas.AddFont(&config);

    ImFontConfig fallback;
    fallback.MergeMode = true;
    fallback.SizePixels = size_pt * pixels_per_point;
    fallback.OversampleH = 1;
    fallback.OversampleV = 1;
    atlas.AddFontDefault(&fallback);
    return font;
}

} // namespace

ImFont* add_theme_fonts(ImFontAtlas& atlas, float pixels_per_point) {
    IM_ASSERT(pixels_per_point > 0.0f && "the window scale factor must be positive");
    atlas.Clear();
    ImFont* body = nullptr;
    for (float size_pt : baked_font_sizes_pt) {
        ImFont* regular =
            add_family_font(atlas, embedded_fonts::roboto_condensed_regular(), regular_name, size_pt, pixels_per_point);
        add_family_font(atlas, embedded_fonts::roboto_condensed_medium(), medium_name, size_pt, pixels_per_point);
        if (size_pt == body_text_size_pt) body = regular;
    }

    ImFontConfig monospace;
    monospace.SizePixels = builtin_native_size_pt * pixels_per_point;
    monospace.OversampleH = 1;
    monospace.OversampleV = 1;
    monospace.PixelSnapH = true;
    std::strncpy(monospace.Name, monospace_name, sizeof(monospace.Name) - 1);
    atlas.AddFontDefault(&monospace);
    return body;
}

ImFont* find_font(FontFamily family, float size_pt) {
    const ImGuiIO& io = ImGui::GetIO();
    // Fonts are baked at points × pixels per point and drawn at 1 / pixels per point.
    const float wanted_px = size_pt / io.FontGlobalScale;
    const char* name = family_name(family);
    // The atlas's configurations name the fonts; they are there before the atlas is built.
    const ImFontConfig* best_above = nullptr;
    const ImFontConfig* largest = nullptr;
    for (const ImFontConfig& config : io.Fonts->ConfigData) {
        if (config.MergeMode || std::strcmp(config.Name, name) != 0) continue;
        if (config.SizePixels >= wanted_px - 0.01f &&
            (best_above == nullptr || config.SizePixels < best_above->SizePixels))
            best_above = &config;
        if (largest == nullptr || config.SizePixels > largest->SizePixels) largest = &config;
    }
    const ImFontConfig* chosen = best_above != nullptr ? best_above : largest;
    return chosen != nullptr ? chosen->DstFont : nullptr;
}

ImFont* font_regular() { return find_font(FontFamily::Proportional, body_text_size_pt); }

ImFont* font_medium() { return find_font(FontFamily::Medium, body_text_size_pt); }

ScopedFont::ScopedFont(FontFamily family, float size_pt) {
    ImFont* font = find_font(family, size_pt);
    IM_ASSERT(font != nullptr && "apply_theme must run before text is drawn in a theme font");
    ImGui::PushFont(font);
    saved_window_scale_ = window_font_scale();
    const float current_pt = ImGui::GetFontSize();
    if (current_pt > 0.0f && std::fabs(current_pt - size_pt) > 0.001f) {
        ImGui::SetWindowFontScale(saved_window_scale_ * size_pt / current_pt);
        scaled_ = true;
    }
}

ScopedFont::~ScopedFont() {
    if (scaled_) ImGui::SetWindowFontScale(saved_window_scale_);
    ImGui::PopFont();
}

void text(const char* text, float size_pt, ImU32 colour, FontFamily family) {
    const ScopedFont font(family, size_pt);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

ImVec2 text_size(const char* text, float size_pt, FontFamily family) {
    const ImFont* font = find_font(family, size_pt);
    IM_ASSERT(font != nullptr && "apply_theme must run before text is measured in a theme font");
    ImVec2 size = font->CalcTextSizeA(size_pt, FLT_MAX, 0.0f, text);
    size.x = static_cast<float>(static_cast<int>(size.x + 0.99999f)); // as ImGui rounds text widths up
    return size;
}

void paint_text(ImDrawList* painter, ImVec2 top_left, const char* text, float size_pt, ImU32 colour,
                FontFamily family) {
    const ImFont* font = find_font(family, size_pt);
    IM_ASSERT(font != nullptr && "apply_theme must run before text is painted in a theme font");
    painter->AddText(font, size_pt, top_left, colour, text);
}

} // namespace ui
