/*
 * Splits the window's draw list in two, lets contents draw into the upper channel while they
 * report opaque rectangles, then fills the lower channel with a gradient cut around those
 * rectangles and merges. The free functions reach the active object through a pointer in the
 * current window's state storage, so with another window current they find none. Layers are just
 * start indices into one shared array, so they must close in reverse order of opening.
 */
#include "ui/backdrop.h"

#include "ui/gradient_mesh.h"
#include "ui/palette.h"

namespace ui {
namespace {

// Where the current window's storage keeps the backdrop under way.
constexpr ImGuiID backdrop_key = 0x5ba0d7c1u;

enum Channel { backdrop_channel = 0, contents_channel = 1 };

WindowBackdrop* backdrop_under_way() {
    return static_cast<WindowBackdrop*>(ImGui::GetStateStorage()->GetVoidPtr(backdrop_key));
}

} // namespace

void paint_gradient_around(ImDrawList& painter, const Rect& area, ImU32 top, ImU32 bottom,
                           std::span<const Rect> holes) {
    std::array<Rect, max_cutout_pieces> pieces;
    const int count = rects_around(area, holes, pieces);
    const float height = area.max.y - area.min.y;
    // Colours come from the whole area, not the piece, so neighbouring pieces meet without a seam:
    // over y 0 to 200, a piece from 50 to 100 runs from 25% to 50% of the blend. The early returns
    // also keep a zero height from being divided by.
    const auto colour_at = [&](float y) {
        if (y <= area.min.y) return top;
        if (y >= area.max.y) return bottom;
        return blend_opaque(top, bottom, (y - area.min.y) / height);
    };
    for (const Rect& piece : std::span(pieces).first(static_cast<std::size_t>(count)))
        add_mesh(painter, vertical_gradient(piece.min, piece.max, colour_at(piece.min.y), colour_at(piece.max.y)));
}

WindowBackdrop::~WindowBackdrop() { splitter_.ClearFreeMemory(); }

void WindowBackdrop::begin() {
    IM_ASSERT(!under_way_ && "one backdrop at a time");
    under_way_ = true;
    cover_count_ = 0;
    ImGui::GetStateStorage()->SetVoidPtr(backdrop_key, this);
    splitter_.Split(ImGui::GetWindowDrawList(), 2);
    splitter_.SetCurrentChannel(ImGui::GetWindowDrawList(), contents_channel);
}

void WindowBackdrop::end() {
    IM_ASSERT(under_way_ && "end() follows begin()");
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    splitter_.SetCurrentChannel(&painter, backdrop_channel);
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const Rect window{min, ImVec2(min.x + size.x, min.y + size.y)};
    paint_gradient_around(painter, window, palette::backdrop_top, palette::panel_fill,
                          std::span(covers_).first(static_cast<std::size_t>(cover_count_)));
    splitter_.Merge(&painter);
    // The storage outlives the frame, so a pointer left here would still be found after end().
    ImGui::GetStateStorage()->SetVoidPtr(backdrop_key, nullptr);
    under_way_ = false;
}

std::span<const Rect> WindowBackdrop::close_layer(int first) {
    const int count = cover_count_ - first;
    // With 2 covers before the layer and 3 inside it, this returns slots 2 to 4 and the next cover
    // overwrites slot 2.
    cover_count_ = first;
    return std::span(covers_).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

void WindowBackdrop::cover(const Rect& rect) {
    // Past the capacity a rectangle is simply painted beneath as well.
    if (cover_count_ < max_covers) covers_[cover_count_++] = rect;
}

int open_cover_layer() {
    const WindowBackdrop* backdrop = backdrop_under_way();
    return backdrop ? backdrop->open_layer() : 0;
}

std::span<const Rect> close_cover_layer(int layer) {
    WindowBackdrop* backdrop = backdrop_under_way();
    return backdrop ? backdrop->close_layer(layer) : std::span<const Rect>();
}

void cover(ImVec2 min, ImVec2 max) {
    if (WindowBackdrop* backdrop = backdrop_under_way()) backdrop->cover({min, max});
}

} // namespace ui
