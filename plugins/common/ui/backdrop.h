#pragma once
// Backgrounds painted beneath contents, left out where the contents paint opaque over them: a
// software renderer (Mesa's llvmpipe, a remote desktop) spends most of a frame filling pixels,
// and a window's backdrop under its cards, or a card's gradient under an opaque plot, is fill
// that no one sees.
//
// The window's backdrop is painted last, beneath everything (a draw-list splitter of its own, so
// cards may still split the list inside it); what covers it is reported while the contents draw:
// cover() adds an opaque rectangle to the innermost layer open, and a card opens a layer for its
// own contents (open_cover_layer / close_cover_layer). Without a backdrop under way, layers and
// covers are no-ops. GUI thread; one backdrop per window at a time.

#include <imgui.h>

#include <array>
#include <span>

#include "ui/rect_cutout.h"

namespace ui {

// Paints a vertical gradient over `area`, from `top` at its top edge to `bottom` at its bottom
// edge, except over `holes`.
void paint_gradient_around(ImDrawList& painter, const Rect& area, ImU32 top, ImU32 bottom, std::span<const Rect> holes);

// The current window's backdrop: a gradient from palette::backdrop_top at the window's top to
// palette::panel_fill at its bottom. Keep one object across frames (its buffers are reused).
class WindowBackdrop {
public:
    WindowBackdrop() = default;
    WindowBackdrop(const WindowBackdrop&) = delete;
    WindowBackdrop& operator=(const WindowBackdrop&) = delete;
    ~WindowBackdrop();

    // In the window, before its contents.
    void begin();
    // After the contents, in the same window: paints the backdrop beneath them.
    void end();

    // Used through the free functions below.
    int open_layer() const { return cover_count_; }
    std::span<const Rect> close_layer(int first);
    void cover(const Rect& rect);

private:
    static constexpr int max_covers = max_cutout_holes;
    ImDrawListSplitter splitter_;
    std::array<Rect, max_covers> covers_{};
    int cover_count_ = 0;
    bool under_way_ = false;
};

// Starts a layer whose covers are its own (a card over the backdrop); the value is for
// close_cover_layer.
int open_cover_layer();
// Ends the layer: the covers reported since open_cover_layer(), for its own background to leave
// out; they no longer count for the layer beneath. Valid until the next cover is reported.
std::span<const Rect> close_cover_layer(int layer);
// `min`..`max` is painted opaque by what is being drawn: the layer beneath may leave it out.
void cover(ImVec2 min, ImVec2 max);

} // namespace ui
