#pragma once
// Layout pieces the panels share on top of Dear ImGui 1.86: rows whose items are centred
// vertically (filled from the left or from the right edge), a content width limit for cards,
// separators with a fixed spacing, and the selectable label used for every button of the editor.
// GUI thread only, inside the editor's window; nothing here allocates.

#include <imgui.h>

namespace stavel {

// Text size of every selectable label, in points.
inline constexpr float button_text_size_pt = 13.0f;
// Space a separator takes across its line, in points.
inline constexpr float separator_spacing_pt = 6.0f;

// What one selectable label reported in this frame.
struct ButtonResult {
    bool clicked = false; // primary click (or keyboard activation) on it
    bool hovered = false;
    bool focused = false;         // has keyboard focus
    float hovered_seconds = 0.0f; // how long the pointer has rested on it
};

// Size of a selectable label with `text`: the text at 13 points plus the theme's frame padding.
ImVec2 selectable_label_size(const char* text);

// A clickable text at the cursor, framed: idle fill and border, the hover or pressed fill while
// the pointer is on it, the selection background while `selected`. A tab stop. `id` must be
// unique in the current ID scope.
ButtonResult selectable_label(const char* id, const char* text, bool selected);

// Height of the text line `text_size_pt` makes, as ImGui lays it out.
float text_height(float text_size_pt);

// A row of `height` starting at the cursor and spanning the available width. Items are placed
// from the left edge rightwards (place_left) or from the right edge leftwards (place_right), each
// centred vertically, the theme's item spacing between them. The destructor moves the cursor
// below the row as one item, so the layout continues as after any other widget.
class CentredRow {
public:
    explicit CentredRow(float height);
    ~CentredRow();
    CentredRow(const CentredRow&) = delete;
    CentredRow& operator=(const CentredRow&) = delete;

    // Moves the cursor to where an item of `size` goes next; returns its top-left corner.
    ImVec2 place_left(ImVec2 size);
    ImVec2 place_right(ImVec2 size);
    // Extra room before the next item from the left (beyond the item spacing).
    void space_left(float pt) { left_x_ += pt; }
    float top() const { return top_; }
    float height() const { return height_; }
    // Width still free between the two ends.
    float free_width() const { return right_x_ - left_x_; }

private:
    ImVec2 start_;
    float top_;
    float height_;
    float left_x_;
    float right_x_;
};

// A vertical line in a CentredRow, taking separator_spacing_pt of the row's width.
void vertical_separator_right(CentredRow& row);

// A horizontal line across the available width in a vertical layout, taking separator_spacing_pt
// of height with the line in its middle.
void horizontal_separator();

} // namespace stavel
