/*
 * Checks what apply_theme leaves in an ImGui context: spacing, colours and fonts. UiFixture
 * applies the theme when it is constructed, so style tests can read the current context at once,
 * while tests of the current font run a frame, because that font is set only during one. Colours
 * are judged in two ways: contrast for legible text, and plain distance for fills that must look
 * different.
 */
#include "ui/theme.h"
#include "ui_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using ui::FontFamily;
using ui::test::UiFixture;
namespace palette = ui::palette;

// Styles hold colours as floats; packing them to 8 bits allows comparison with the palette
// constants.
ImU32 style_colour(ImGuiCol slot) { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[slot]); }

// For a merged font this is the first source, so it names the leading face. The string belongs to
// the font atlas.
const char* font_name(const ImFont* font) { return font->ConfigData->Name; }

TEST(Theme, SetsSpacingBordersAndCornerRadii) {
    UiFixture ui;
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.ItemSpacing.x, 10.0f);
    EXPECT_EQ(style.ItemSpacing.y, 8.0f);
    EXPECT_EQ(style.FramePadding.x, 12.0f);
    EXPECT_EQ(style.FramePadding.y, 6.0f);
    for (float radius : {style.FrameRounding, style.GrabRounding, style.PopupRounding}) EXPECT_EQ(radius, 3.0f);
    for (float width : {style.WindowBorderSize, style.FrameBorderSize, style.PopupBorderSize}) EXPECT_EQ(width, 1.0f);
}

// Relative luminance of an sRGB colour (WCAG 2).
double luminance(ImU32 colour) {
    // Undoes the sRGB curve, which is linear near black and a power function above that.
    const auto channel = [](unsigned value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Using ImGui's shift macros keeps this right for either byte order of packed colours. Alpha
    // is not considered.
    const ImU32 r = (colour >> IM_COL32_R_SHIFT) & 0xFF, g = (colour >> IM_COL32_G_SHIFT) & 0xFF,
                b = (colour >> IM_COL32_B_SHIFT) & 0xFF;
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double contrast(ImU32 a, ImU32 b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour always goes on top, so the argument order does not matter. Equal colours
    // give 1, and black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Straight distance between two colours in 8-bit sRGB: how far apart two fills look.
double distance(ImU32 a, ImU32 b) {
    double sum = 0.0;
    // Alpha is left out, so two colours that differ only in opacity have distance 0.
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Text stays readable on every fill it is drawn on: 4.5:1 (WCAG AA for body text) for the text
// colour on every widget and window fill, and for captions on the backgrounds they sit on.
TEST(Theme, TextContrastOnEveryFill) {
    UiFixture ui;
    const ImU32 text = style_colour(ImGuiCol_Text);
    // A fill is checked only if it is listed here, so a newly themed widget colour needs an entry.
    for (ImGuiCol fill : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered,
                          ImGuiCol_FrameBgActive, ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive,
                          ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive, ImGuiCol_TextSelectedBg})
        EXPECT_GE(contrast(text, style_colour(fill)), 4.5) << ImGui::GetStyleColorName(fill);
    const ImU32 card_top = IM_COL32(34, 36, 41, 255);
    for (ImU32 background :
         {palette::panel_fill, palette::backdrop_top, palette::window_fill, palette::extreme_fill, card_top})
        EXPECT_GE(contrast(palette::text_muted, background), 4.5) << std::hex << background;
}

// Idle, hovered and pressed look different from each other and from the panel behind them, for
// every kind of widget, so the pointer's effect can be seen.
TEST(Theme, WidgetStatesDifferVisibly) {
    UiFixture ui;
    // About 7 steps in each of the three channels: √(3 × 7²) ≈ 12.1 passes, while 6 steps give
    // 10.4 and fail.
    constexpr double visible = 12.0;
    // Each row runs idle, hovered, pressed; the indices in failure messages follow this order.
    const ImGuiCol states[][3] = {{ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive},
                                  {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive},
                                  {ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive}};
    for (const auto& widget : states) {
        SCOPED_TRACE(ImGui::GetStyleColorName(widget[0]));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(distance(style_colour(widget[i]), palette::panel_fill), visible) << i;
            // Starting at i + 1 compares each pair once: idle with hovered, idle with pressed,
            // hovered with pressed.
            for (int j = i + 1; j < 3; ++j)
                EXPECT_GE(distance(style_colour(widget[i]), style_colour(widget[j])), visible) << i << " vs " << j;
        }
    }
    // The outline changes with the state too: idle, hovered, pressed (the accent).
    EXPECT_GE(distance(palette::border, palette::hover_border), visible);
    EXPECT_GE(distance(palette::hover_border, palette::accent), visible);

    // Colours the theme does not name keep the dark scheme.
    ImGuiStyle dark;
    // Fills a separate style object, so the themed style under test stays untouched.
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(style_colour(ImGuiCol_TextDisabled), ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_TextDisabled]));
}

TEST(Theme, UnstyledTextIsRegularAtSixteenPoints) {
    UiFixture ui;
    float button_font_pt = 0.0f;
    const ImFont* button_font = nullptr;
    ui.frame([&] {
        ImGui::Button("LEARN");
        // Read inside the frame and after the button, so it also shows that the button left the
        // font as it was.
        button_font_pt = ImGui::GetFontSize();
        button_font = ImGui::GetFont();
    });
    EXPECT_EQ(button_font_pt, 16.0f);
    ASSERT_NE(button_font, nullptr);
    EXPECT_STREQ(font_name(button_font), "regular");
    // Compares the pointers as well as the names, so another font that carries the same name would
    // not pass.
    EXPECT_EQ(button_font, ui::font_regular());
}

TEST(Theme, MediumIsAnotherFaceThanRegular) {
    UiFixture ui;
    const ImFont* regular = ui::font_regular();
    const ImFont* medium = ui::font_medium();
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(medium, nullptr);
    EXPECT_NE(regular, medium);
    EXPECT_STREQ(font_name(regular), "regular");
    EXPECT_STREQ(font_name(medium), "medium");
    // With equal baked sizes, the width difference checked next comes from the face and not from
    // scaling.
    EXPECT_EQ(regular->FontSize, medium->FontSize);
    // The heavier face draws the same text wider.
    EXPECT_GT(ui::text_size("SPREAD 1.8 dB", 16.0f, FontFamily::Medium).x,
              ui::text_size("SPREAD 1.8 dB", 16.0f, FontFamily::Proportional).x);
}

TEST(Theme, FontsCoverTheEditorsPunctuationAndKeepTheBuiltInFontBehind) {
    UiFixture ui;
    for (const ImFont* font : {ui::font_regular(), ui::font_medium()}) {
        // The lookup without fallback returns null for a missing character; the ordinary lookup
        // would return a substitute glyph and hide the gap.
        for (ImWchar c : {ImWchar('A'), ImWchar(0x00B7) /* · */, ImWchar(0x2014) /* — */, ImWchar(0x2026) /* … */})
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << font_name(font) << " lacks U+" << std::hex << c;
        // Roboto leads, the built-in font is merged behind it as a second source.
        ASSERT_EQ(font->ConfigDataCount, 2);
        // ImGui ends shortened text with this character, so it must be the single ellipsis glyph.
        EXPECT_EQ(font->EllipsisChar, 0x2026);
    }
    const ImFont* monospace = ui::find_font(FontFamily::Monospace, 10.0f);
    ASSERT_NE(monospace, nullptr);
    // A digit and a minus sign of equal advance show a fixed pitch, so a number keeps its width
    // when its sign or digits change.
    EXPECT_EQ(monospace->FindGlyphNoFallback('0')->AdvanceX, monospace->FindGlyphNoFallback('-')->AdvanceX);
}

TEST(Theme, TextIsDrawnAtTheAskedPointSize) {
    UiFixture ui;
    struct Case {
        FontFamily family;
        float size_pt;
    };
    const Case cases[] = {{FontFamily::Proportional, 11.0f}, {FontFamily::Proportional, 12.0f},
                          {FontFamily::Proportional, 15.0f}, {FontFamily::Medium, 26.0f},
                          {FontFamily::Medium, 34.0f},       {FontFamily::Medium, 40.0f},
                          {FontFamily::Monospace, 10.0f}};
    // The size is measured three ways that must agree: the line's advance, the current font size
    // inside a scope, and text_size.
    for (const Case& c : cases) {
        float drawn_pt = 0.0f;
        float line_height = 0.0f;
        ui.frame([&] {
            const float y = ImGui::GetCursorPosY();
            ui::text("-24", c.size_pt, palette::text_muted, c.family);
            // The cursor also moves by the item spacing, which is subtracted to leave the line
            // itself.
            line_height = ImGui::GetCursorPosY() - y - ImGui::GetStyle().ItemSpacing.y;
            // Lives until the end of the frame body, so the size is read while the font is active
            // and the font is restored before the window ends.
            const ui::ScopedFont font(c.family, c.size_pt);
            drawn_pt = ImGui::GetFontSize();
        });
        EXPECT_FLOAT_EQ(drawn_pt, c.size_pt);
        EXPECT_FLOAT_EQ(line_height, c.size_pt);
        EXPECT_FLOAT_EQ(ui::text_size("-24", c.size_pt, c.family).y, c.size_pt);
    }
    // The scope restores the window's own size.
    float after_pt = 0.0f;
    ui.frame([&] {
        { const ui::ScopedFont font(FontFamily::Medium, 15.0f); }
        // The inner braces have already ended the scope, so this reads the window's own font.
        after_pt = ImGui::GetFontSize();
    });
    EXPECT_EQ(after_pt, 16.0f);
}

TEST(Theme, ExactLadderSizesNeedNoScaling) {
    UiFixture ui;
    // Walks the theme's own list, so a size added there is covered without changing this test. A
    // match means the font is used at scale 1.
    for (float size_pt : ui::baked_font_sizes_pt) {
        EXPECT_EQ(ui::find_font(FontFamily::Proportional, size_pt)->FontSize, size_pt);
        EXPECT_EQ(ui::find_font(FontFamily::Medium, size_pt)->FontSize, size_pt);
    }
    // Between two steps the larger one is scaled down.
    EXPECT_EQ(ui::find_font(FontFamily::Proportional, 15.0f)->FontSize, 16.0f);
}

TEST(Theme, ScaleFactorBakesDenserFontsButKeepsPointSizes) {
    UiFixture ui(ImVec2(980.0f, 660.0f), 2.0f);
    // 16 points at 2 pixels per point are baked as 32, and drawing at half scale brings them back
    // to 16.
    EXPECT_EQ(ui::font_regular()->FontSize, 32.0f);
    float drawn_pt = 0.0f;
    ui.frame([&] { drawn_pt = ImGui::GetFontSize(); });
    EXPECT_FLOAT_EQ(drawn_pt, 16.0f);
    EXPECT_FLOAT_EQ(ui::text_size("A", 12.0f).y, 12.0f);
}

TEST(Theme, RestoresTheCurrentContext) {
    UiFixture ui;
    ImGuiContext* other = ImGui::CreateContext();
    // Makes the fixture's context current explicitly, so apply_theme receives a context that is
    // not the current one.
    ImGui::SetCurrentContext(ui.context());
    ui::apply_theme(other);
    EXPECT_EQ(ImGui::GetCurrentContext(), ui.context());
    ImGui::DestroyContext(other);
    // Set again so that the fixture's teardown does not depend on what destroying the other
    // context did to the current one.
    ImGui::SetCurrentContext(ui.context());
}

} // namespace
