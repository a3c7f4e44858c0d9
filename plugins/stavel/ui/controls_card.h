#pragma once
// The controls card at the bottom: the grid selector (only when parts come from the grid) and
// the six knobs. Changes grid and the six knob fields of the edited settings and sets the hint
// of the control under the pointer or with keyboard focus.

#include <array>

#include "core/param_facts.h"
#include "core/settings.h"
#include "editor_state.h"

namespace stavel {

inline constexpr const char* grid_help_text =
    "A new part starts on every line of this grid, also when the note does not change.";

inline constexpr float knob_size_pt = 72.0f;

// One knob of the card: its parameter (label, Settings field, range, reset value and unit come from
// the parameter's facts) and its help text.
struct KnobSpec {
    ParamIndex param;
    const char* help;
};

// Left to right; also the order of EditorState::gesture_open.
inline constexpr std::array<KnobSpec, knob_count> knob_specs{{
    {param_target, "Loudness every part lands at, over its first 100 ms."},
    {param_amount, "Share of the correction. 50 % halves the differences between parts."},
    {param_range, "Most boost or cut a part gets."},
    {param_from, "The measurement hears only what is above this. Set it to Harrow's Split when Harrow makes the sub; "
                 "the gain still applies to the whole signal."},
    {param_gate, "Note-start threshold, and the loudness under which a part keeps the last gain."},
    {param_output, "Output trim."},
}};

// The controls card, at least `min_height` tall: the knob row is centred in whatever height the
// grid row leaves.
void draw_controls_card(Settings& settings, EditorState& state, float min_height = 0.0f);

} // namespace stavel
