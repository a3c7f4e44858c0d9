#include "ui/backdrop.h"
#include "ui/palette.h"
#include "ui/rect_cutout.h"
#include "ui_test_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using ui::Rect;
using ui::test::UiFixture;

bool inside(const Rect& r, float x, float y) { return x > r.min.x && x < r.max.x && y > r.min.y && y < r.max.y; }

struct CutoutCase {
    const char* name;
    Rect area;
    std::vector<Rect> holes;
};

// Every point of the area (sampled between whole and half points) lies in exactly one piece, or in
// none where a hole covers it; no piece reaches outside the area.
TEST(RectsAround, TileTheAreaLessTheHoles) {
    const Rect area{ImVec2(10, 20), ImVec2(110, 90)};
    const CutoutCase cases[] = {
        {"no holes", area, {}},
        {"one hole inside", area, {{ImVec2(30, 40), ImVec2(60, 70)}}},
        {"cards in a row and one below",
         area,
         {{ImVec2(14, 24), ImVec2(40, 60)}, {ImVec2(44, 24), ImVec2(106, 62)}, {ImVec2(14, 66), ImVec2(106, 86)}}},
        {"overlapping holes", area, {{ImVec2(20, 30), ImVec2(60, 60)}, {ImVec2(40, 50), ImVec2(80, 80)}}},
        {"a hole reaching outside", area, {{ImVec2(0, 0), ImVec2(50, 50)}}},
        {"a hole outside", area, {{ImVec2(200, 200), ImVec2(220, 220)}}},
        {"a hole of no width", area, {{ImVec2(50, 30), ImVec2(50, 60)}}},
        {"a hole over all of it", area, {{ImVec2(0, 0), ImVec2(200, 200)}}},
        {"fractional edges",
         {ImVec2(0.5f, 0.25f), ImVec2(99.5f, 60.75f)},
         {{ImVec2(10.5f, 5.25f), ImVec2(40.5f, 33.75f)}}},
    };
    for (const CutoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<Rect, ui::max_cutout_pieces> pieces;
        const int count = ui::rects_around(c.area, c.holes, pieces);
        ASSERT_GE(count, 0);
        for (int i = 0; i < count; ++i) {
            EXPECT_GE(pieces[i].min.x, c.area.min.x);
            EXPECT_GE(pieces[i].min.y, c.area.min.y);
            EXPECT_LE(pieces[i].max.x, c.area.max.x);
            EXPECT_LE(pieces[i].max.y, c.area.max.y);
        }
        for (float y = c.area.min.y + 0.125f; y < c.area.max.y; y += 0.5f) {
            for (float x = c.area.min.x + 0.125f; x < c.area.max.x; x += 0.5f) {
                bool in_hole = false;
                for (const Rect& hole : c.holes) in_hole = in_hole || inside(hole, x, y);
                int covering = 0;
                for (int i = 0; i < count; ++i) covering += inside(pieces[i], x, y) ? 1 : 0;
                ASSERT_EQ(covering, in_hole ? 0 : 1) << "at " << x << ", " << y;
            }
        }
    }
}

// More holes than it cuts: the ones past the limit are painted over, never lost as gaps.
TEST(RectsAround, HolesPastTheLimitStayCovered) {
    const Rect area{ImVec2(0, 0), ImVec2(200, 20)};
    std::vector<Rect> holes;
    for (int i = 0; i <= ui::max_cutout_holes; ++i)
        holes.push_back(
            {ImVec2(20.0f * static_cast<float>(i) + 2.0f, 5), ImVec2(20.0f * static_cast<float>(i) + 10.0f, 15)});
    std::array<Rect, ui::max_cutout_pieces> pieces;
    const int count = ui::rects_around(area, holes, pieces);
    const Rect& last = holes.back();
    const ImVec2 centre(0.5f * (last.min.x + last.max.x), 10.0f);
    int covering = 0;
    for (int i = 0; i < count; ++i) covering += inside(pieces[i], centre.x, centre.y) ? 1 : 0;
    EXPECT_EQ(covering, 1);
}

// The triangles of the window's draw list from index `first` on, as their bounding boxes and
// the colours of their vertices.
struct Triangle {
    Rect box;
    std::array<ImU32, 3> colours;
};

std::vector<Triangle> triangles_from(const ImDrawList& painted, int first) {
    std::vector<Triangle> out;
    for (const ImDrawCmd& command : painted.CmdBuffer) {
        for (unsigned int i = 0; i < command.ElemCount; i += 3) {
            const auto at = static_cast<int>(command.IdxOffset + i);
            if (at < first) continue;
            Triangle t{{ImVec2(1e9f, 1e9f), ImVec2(-1e9f, -1e9f)}, {}};
            for (int k = 0; k < 3; ++k) {
                const ImDrawVert& v =
                    painted.VtxBuffer[static_cast<int>(command.VtxOffset) + painted.IdxBuffer[at + k]];
                t.box.min = ImVec2(std::min(t.box.min.x, v.pos.x), std::min(t.box.min.y, v.pos.y));
                t.box.max = ImVec2(std::max(t.box.max.x, v.pos.x), std::max(t.box.max.y, v.pos.y));
                t.colours[static_cast<std::size_t>(k)] = v.col;
            }
            out.push_back(t);
        }
    }
    return out;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The backdrop is painted beneath what was drawn after begin(), from backdrop_top at the window's
// top to panel_fill at its bottom, and leaves out the opaque card reported over it, though not
// what the card itself reported as opaque over its own background.
TEST(WindowBackdrop, LiesBeneathTheContentsAndAroundWhatCoversIt) {
    constexpr ImU32 card_colour = IM_COL32(200, 0, 0, 255);
    const Rect card{ImVec2(100, 100), ImVec2(400, 300)};
    const Rect plot{ImVec2(150, 150), ImVec2(350, 250)};
    ui::WindowBackdrop backdrop;
    UiFixture ui(ImVec2(900, 620));
    int first_index = 0;
    std::vector<Rect> card_holes;
    ui.frame([&] {
        first_index = ImGui::GetWindowDrawList()->IdxBuffer.Size;
        backdrop.begin();
        const int layer = ui::open_cover_layer();
        ui::cover(plot.min, plot.max);
        const std::span<const Rect> holes = ui::close_cover_layer(layer);
        card_holes.assign(holes.begin(), holes.end());
        ImGui::GetWindowDrawList()->AddRectFilled(card.min, card.max, card_colour);
        ui::cover(card.min, card.max);
        backdrop.end();
    });
    ASSERT_EQ(card_holes.size(), 1u);
    EXPECT_EQ(card_holes[0].min.x, plot.min.x);
    EXPECT_EQ(card_holes[0].max.y, plot.max.y);

    const std::vector<Triangle> painted = triangles_from(ui.window_draw_list(), first_index);
    ASSERT_FALSE(painted.empty());
    float backdrop_area = 0.0f;
    bool card_seen = false;
    for (const Triangle& t : painted) {
        if (t.colours[0] == card_colour) {
            card_seen = true;
            continue;
        }
        EXPECT_FALSE(card_seen) << "backdrop after the card";
        EXPECT_FALSE(overlaps(t.box, card)) << t.box.min.x << ", " << t.box.min.y;
        backdrop_area += 0.5f * (t.box.max.x - t.box.min.x) * (t.box.max.y - t.box.min.y);
        for (const ImU32 colour : t.colours) {
            EXPECT_GE(colour & 0xFFu, ui::palette::panel_fill & 0xFFu);
            EXPECT_LE(colour & 0xFFu, ui::palette::backdrop_top & 0xFFu);
        }
    }
    EXPECT_TRUE(card_seen);
    EXPECT_FLOAT_EQ(backdrop_area, 900.0f * 620.0f - 300.0f * 200.0f);

    // Its top and bottom colours, at the window's edges.
    bool top_seen = false, bottom_seen = false;
    const ImDrawList& list = ui.window_draw_list();
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (v.pos.y == 0.0f && v.col == ui::palette::backdrop_top) top_seen = true;
        if (v.pos.y == 620.0f && v.col == ui::palette::panel_fill) bottom_seen = true;
    }
    EXPECT_TRUE(top_seen);
    EXPECT_TRUE(bottom_seen);
}

// Cards drawn without a backdrop (a test, another editor) report to no one.
TEST(WindowBackdrop, CoversWithoutABackdropAreIgnored) {
    UiFixture ui;
    ui.frame([&] {
        const int layer = ui::open_cover_layer();
        ui::cover(ImVec2(0, 0), ImVec2(10, 10));
        EXPECT_TRUE(ui::close_cover_layer(layer).empty());
    });
}

} // namespace
