/*
 * Checks the colour meshes for a vertical gradient rectangle and a gradient disc, first as plain
 * data and then as painted into an ImGui draw list. The data tests compare positions, packed
 * colours and indices with values worked out by hand or in double precision. The rectangle keeps
 * the alpha it is given, while the disc comes out opaque. The last test paints a disc inside a
 * UiFixture frame and compares the window's draw list with the mesh built from the same arguments.
 */
#include "ui/gradient_mesh.h"
#include "ui_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ui::test::UiFixture;

constexpr ImU32 top_colour = IM_COL32(78, 82, 90, 255);
constexpr ImU32 bottom_colour = IM_COL32(28, 30, 34, 255);

TEST(VerticalGradient, FourVerticesTopColourAboveBottomColourTwoTriangles) {
    const ImU32 top = IM_COL32(34, 36, 41, 255);
    const ImU32 bottom = IM_COL32(25, 27, 31, 128);
    const ui::GradientQuad quad = ui::vertical_gradient(ImVec2(10, 20), ImVec2(110, 70), top, bottom);
    const ImVec2 corners[] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}}; // TL, TR, BR, BL
    const ImU32 colours[] = {top, top, bottom, bottom};                  // given colours, alpha kept
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.positions[i].x, corners[i].x) << i;
        EXPECT_EQ(quad.positions[i].y, corners[i].y) << i;
        EXPECT_EQ(quad.colours[i], colours[i]) << i;
    }
    // Both triangles share the diagonal from top left (0) to bottom right (2), so together they
    // cover the rectangle once.
    const ImDrawIdx triangles[] = {0, 1, 2, 0, 2, 3};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(quad.indices[i], triangles[i]);
}

TEST(GradientDisc, CentreTakesTheRoundedMidpoint) {
    struct Case {
        ImU32 top, bottom, centre;
    };
    const Case cases[] = {
        {top_colour, bottom_colour, IM_COL32(53, 56, 62, 255)},
        {IM_COL32(44, 47, 52, 255), IM_COL32(33, 35, 40, 255), IM_COL32(39, 41, 46, 255)}, // 38.5 → 39
        {IM_COL32(0, 255, 10, 0), IM_COL32(1, 0, 11, 7), IM_COL32(1, 128, 11, 255)},       // halves up, alpha opaque
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::gradient_disc_mesh(ImVec2(0, 0), 10.0f, c.top, c.bottom).colours[0], c.centre);
}

TEST(GradientDisc, RimRunsFromTopColourAtTheTopToBottomColourAtTheBottom) {
    const ImVec2 centre(50, 40);
    const float radius = 20.0f;
    const ui::GradientDisc disc = ui::gradient_disc_mesh(centre, radius, top_colour, bottom_colour);
    // One centre vertex plus 49 rim vertices: 48 steps round the circle, with the starting point
    // stored twice.
    EXPECT_EQ(disc.positions.size(), 50u);
    EXPECT_EQ(disc.positions[0].x, centre.x);
    EXPECT_EQ(disc.positions[0].y, centre.y);
    // Step k is 7.5° and sits at vertex k + 1, after the centre. Screen y grows downwards, so k =
    // 0 points right and k = 12 points down.
    for (int k = 0; k <= 48; ++k) {
        // Reference in double precision from the rim angle.
        const double angle = k * 2.0 * std::numbers::pi / 48.0;
        const ImVec2 rim = disc.positions[static_cast<std::size_t>(k + 1)];
        EXPECT_NEAR(rim.x, double{centre.x} + double{radius} * std::cos(angle), 1e-4) << k;
        EXPECT_NEAR(rim.y, double{centre.y} + double{radius} * std::sin(angle), 1e-4) << k;
        // Height on the disc as a fraction: 0 at the top, 1 at the bottom.
        const double t = (1.0 + std::sin(angle)) / 2.0;
        const ImU32 colour = disc.colours[static_cast<std::size_t>(k + 1)];
        // The low byte is the red channel, 78 at the top and 28 at the bottom. A stored channel is
        // a whole number, so it may lie half a step from the exact value: at k = 4, t is 0.75 and
        // the exact red 40.5, which allows 40 or 41.
        EXPECT_NEAR(colour & 0xFF, 78 + (28 - 78) * t, 0.5 + 1e-3) << k;
        EXPECT_EQ(colour >> IM_COL32_A_SHIFT, 255u);
    }
    EXPECT_EQ(disc.colours[1 + 36], top_colour);    // 270°: highest point
    EXPECT_EQ(disc.colours[1 + 12], bottom_colour); // 90°: lowest point
    // The last rim vertex closes the circle on the first.
    EXPECT_NEAR(disc.positions[49].x, disc.positions[1].x, 1e-4);
    EXPECT_NEAR(disc.positions[49].y, disc.positions[1].y, 1e-4);
}

TEST(GradientDisc, FanOfFortyEightTrianglesAroundTheCentre) {
    const ui::GradientDisc disc = ui::gradient_disc_mesh(ImVec2(0, 0), 5.0f, top_colour, bottom_colour);
    ASSERT_EQ(disc.indices.size(), 48u * 3u);
    for (std::size_t k = 1; k <= 48; ++k) {
        EXPECT_EQ(disc.indices[(k - 1) * 3], 0);
        EXPECT_EQ(disc.indices[(k - 1) * 3 + 1], k);     // rim k − 1
        // The last triangle is 0, 48, 49: it ends on the repeated rim vertex, so no index has to
        // wrap back to 1.
        EXPECT_EQ(disc.indices[(k - 1) * 3 + 2], k + 1); // rim k
    }
}

TEST(GradientMesh, PaintedMeshesUseTheWhiteTexelAndIndexAfterEarlierShapes) {
    UiFixture ui;
    int vertices_before = 0;
    ui.frame([&] {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(ImVec2(0, 0), ImVec2(5, 5), IM_COL32_WHITE); // something before the disc
        // Taken after the rectangle, so it is above zero and indices that wrongly started from 0
        // would show.
        vertices_before = painter->VtxBuffer.Size;
        ui::gradient_disc(painter, ImVec2(100, 100), 30.0f, top_colour, bottom_colour);
    });
    const ImDrawList& painted = ui.window_draw_list();
    // Must hold before the loop below reads 50 vertices from this position.
    ASSERT_EQ(painted.VtxBuffer.Size, vertices_before + 50);
    // ImGui draws filled shapes through the font texture, so a plain vertex colour needs the
    // texture coordinate of a white pixel.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const ui::GradientDisc expected = ui::gradient_disc_mesh(ImVec2(100, 100), 30.0f, top_colour, bottom_colour);
    for (int i = 0; i < 50; ++i) {
        const ImDrawVert& v = painted.VtxBuffer[vertices_before + i];
        EXPECT_EQ(v.col, expected.colours[static_cast<std::size_t>(i)]);
        EXPECT_EQ(v.uv.x, white.x);
        EXPECT_EQ(v.uv.y, white.y);
    }
    // The disc is the last thing painted, so its 144 indices end the buffer.
    const int first_index = painted.IdxBuffer.Size - 48 * 3;
    EXPECT_EQ(painted.IdxBuffer[first_index], vertices_before);
    EXPECT_EQ(painted.IdxBuffer[first_index + 2], vertices_before + 2);
}

} // namespace
