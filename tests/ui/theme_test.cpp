#include "ui/theme.h"
#include "ui_test_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ui::FontFamily;
using ui::test::UiFixture;
namespace palette = ui::palette;

ImU32 style_colour(ImGuiCol slot) { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[slot]); }

const char* font_name(const ImFont* font) { return font->ConfigData->Name; }

TEST(Theme, SetsSpacingBordersAndCornerRadii) {
    UiFixture ui;
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.ItemSpacing.x, 10.0f);
    EXPECT_EQ(style.ItemSpacing.y, 8.0f);
    EXPECT_EQ(style.FramePadding.x, 12.0f);
    EXPECT_EQ(style.FramePadding.y, 6.0f);
    for (float radius : {style.FrameRounding, style.GrabRounding, style.PopupRounding})
        EXPECT_EQ(radius, 3.0f);
    for (float width : {style.WindowBorderSize, style.FrameBorderSize, style.PopupBorderSize})
        EXPECT_EQ(width, 1.0f);
}

TEST(Theme, MapsThePaletteOntoTheWidgetStates) {
    UiFixture ui;
    struct Case {
        ImGuiCol slot;
        ImU32 colour;
    };
    const Case cases[] = {
        {ImGuiCol_Text, palette::text_strong},         {ImGuiCol_WindowBg, palette::panel_fill},
        {ImGuiCol_PopupBg, palette::window_fill},      {ImGuiCol_Border, palette::border},
        {ImGuiCol_Button, palette::idle_fill},         {ImGuiCol_ButtonHovered, palette::hover_fill},
        {ImGuiCol_ButtonActive, palette::pressed_fill}, {ImGuiCol_FrameBg, palette::idle_fill},
        {ImGuiCol_FrameBgHovered, palette::hover_fill}, {ImGuiCol_FrameBgActive, palette::pressed_fill},
        {ImGuiCol_Header, palette::selection_fill},    {ImGuiCol_TextSelectedBg, palette::selection_fill},
        {ImGuiCol_NavHighlight, palette::accent},      {ImGuiCol_ScrollbarBg, palette::extreme_fill},
    };
    for (const Case& c : cases)
        EXPECT_EQ(style_colour(c.slot), c.colour) << ImGui::GetStyleColorName(c.slot);

    // Colours the theme does not name keep the dark scheme.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(style_colour(ImGuiCol_TextDisabled), ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_TextDisabled]));
}

TEST(Theme, UnstyledTextIsRegularAtSixteenPoints) {
    UiFixture ui;
    float button_font_pt = 0.0f;
    const ImFont* button_font = nullptr;
    ui.frame([&] {
        ImGui::Button("LEARN");
        button_font_pt = ImGui::GetFontSize();
        button_font = ImGui::GetFont();
    });
    EXPECT_EQ(button_font_pt, 16.0f);
    ASSERT_NE(button_font, nullptr);
    EXPECT_STREQ(font_name(button_font), "regular");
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
    EXPECT_EQ(regular->FontSize, medium->FontSize);
    // The heavier face draws the same text wider.
    EXPECT_GT(ui::text_size("SPREAD 1.8 dB", 16.0f, FontFamily::Medium).x,
              ui::text_size("SPREAD 1.8 dB", 16.0f, FontFamily::Proportional).x);
}

TEST(Theme, FontsCoverTheEditorsPunctuationAndKeepTheBuiltInFontBehind) {
    UiFixture ui;
    for (const ImFont* font : {ui::font_regular(), ui::font_medium()}) {
        for (ImWchar c : {ImWchar('A'), ImWchar(0x00B7) /* · */, ImWchar(0x2014) /* — */, ImWchar(0x2026) /* … */})
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << font_name(font) << " lacks U+" << std::hex << c;
        // Roboto leads, the built-in font is merged behind it as a second source.
        ASSERT_EQ(font->ConfigDataCount, 2);
        EXPECT_EQ(font->EllipsisChar, 0x2026);
    }
    const ImFont* monospace = ui::find_font(FontFamily::Monospace, 10.0f);
    ASSERT_NE(monospace, nullptr);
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
    for (const Case& c : cases) {
        float drawn_pt = 0.0f;
        float line_height = 0.0f;
        ui.frame([&] {
            const float y = ImGui::GetCursorPosY();
            ui::text("-24", c.size_pt, palette::text_muted, c.family);
            line_height = ImGui::GetCursorPosY() - y - ImGui::GetStyle().ItemSpacing.y;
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
        after_pt = ImGui::GetFontSize();
    });
    EXPECT_EQ(after_pt, 16.0f);
}

TEST(Theme, ExactLadderSizesNeedNoScaling) {
    UiFixture ui;
    for (float size_pt : ui::baked_font_sizes_pt) {
        EXPECT_EQ(ui::find_font(FontFamily::Proportional, size_pt)->FontSize, size_pt);
        EXPECT_EQ(ui::find_font(FontFamily::Medium, size_pt)->FontSize, size_pt);
    }
    // Between two steps the larger one is scaled down.
    EXPECT_EQ(ui::find_font(FontFamily::Proportional, 15.0f)->FontSize, 16.0f);
}

TEST(Theme, ScaleFactorBakesDenserFontsButKeepsPointSizes) {
    UiFixture ui(ImVec2(980.0f, 660.0f), 2.0f);
    EXPECT_EQ(ui::font_regular()->FontSize, 32.0f);
    float drawn_pt = 0.0f;
    ui.frame([&] { drawn_pt = ImGui::GetFontSize(); });
    EXPECT_FLOAT_EQ(drawn_pt, 16.0f);
    EXPECT_FLOAT_EQ(ui::text_size("A", 12.0f).y, 12.0f);
}

TEST(Theme, RestoresTheCurrentContext) {
    UiFixture ui;
    ImGuiContext* other = ImGui::CreateContext();
    ImGui::SetCurrentContext(ui.context());
    ui::apply_theme(other);
    EXPECT_EQ(ImGui::GetCurrentContext(), ui.context());
    ImGui::DestroyContext(other);
    ImGui::SetCurrentContext(ui.context());
}

} // namespace
