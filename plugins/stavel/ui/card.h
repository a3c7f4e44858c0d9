#pragma once
// A card: a framed panel with a vertical gradient behind its contents, a 1-point border and a
// faint highlight just inside its top edge. The contents are laid out top to bottom inside an
// inner margin of 14 points; the card is as wide as `content_width` or its contents, whichever is
// wider, and as tall as its contents (or a given height, when that is taller).
//
// The background has to lie beneath contents that are drawn before the card knows its size, so
// the card splits the window's draw list in two channels (background, contents) and merges them
// when it ends; cards do not nest. The gradient leaves out what the contents report as opaque
// (ui::cover), and the card reports itself to the window's backdrop.

#include <utility>

#include <imgui.h>

#include "ui/imgui_access.h"

namespace stavel {

inline constexpr float card_margin_pt = 14.0f;

struct CardStart {
    ImVec2 min;                   // card's top-left corner, screen points
    float content_width = 0.0f;   // width promised to the contents
    ui::ContentRight saved_right; // the layout's width limit outside the card
    int cover_layer = 0;          // the contents' opaque rectangles, which the gradient leaves out
};

CardStart begin_card(float content_width);
// Returns the card's bottom-right corner. The card is at least `min_height` tall.
ImVec2 end_card(const CardStart& start, float min_height = 0.0f);

// Draws `contents()` in a card at the cursor; the cursor moves below it as after one item.
template <typename Contents>
void draw_card(float content_width, Contents&& contents) {
    const CardStart start = begin_card(content_width);
    std::forward<Contents>(contents)();
    end_card(start);
}

} // namespace stavel
