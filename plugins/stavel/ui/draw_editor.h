#pragma once
// The window content, top to bottom: header row, body row (status card, history card), controls
// card, separator, hint line, inside a margin on every side. The controls card keeps its height;
// the body row takes the rest, so a taller window makes the parts history taller.

#include "core/settings.h"
#include "editor_state.h"

namespace stavel {

// Between the window's edges and the content.
inline constexpr float window_margin_pt = 8.0f;

// `settings` is the frame's edited copy. Resets state.hint and state.pointer_down, and moves a
// pending learned target into settings.target (within −40..0 LUFS).
void draw_editor(Settings& settings, EditorState& state);

} // namespace stavel
