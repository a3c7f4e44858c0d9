#pragma once
// The controls card at the bottom: the grid selector (only when parts come from the grid) and
// the six knobs. Changes grid and the six knob fields of the edited settings and sets the hint
// of the control under the pointer or with keyboard focus.

#include "core/settings.h"
#include "editor_state.h"

namespace stavel {

inline constexpr const char* grid_help_text =
    "A new part starts on every line of this grid, also when the note does not change.";

inline constexpr float knob_size_pt = 72.0f;

void draw_controls_card(Settings& settings, EditorState& state);

} // namespace stavel
