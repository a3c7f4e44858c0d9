#pragma once
// The window content, top to bottom: header row, body row (status card, history card), controls
// card, separator, hint line. Drawn into the current ImGui window from its top-left corner.

#include "core/settings.h"
#include "editor_state.h"

namespace stavel {

// `settings` is the frame's edited copy. Resets state.hint and state.pointer_down, and moves a
// pending learned target into settings.target (within −40..0 LUFS).
void draw_editor(Settings& settings, EditorState& state);

} // namespace stavel
