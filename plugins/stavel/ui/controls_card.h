#pragma once
// The controls card at the bottom: the grid selector (only when parts come from the grid) and
// the six knobs. Changes grid and the six knob fields of the edited settings and sets the hint
// of the control under the pointer or with keyboard focus.

#include <array>

#include "core/settings.h"
#include "editor_state.h"
#include "ui/knob_geometry.h"

namespace stavel {

inline constexpr const char* grid_help_text =
    "A new part starts on every line of this grid, also when the note does not change.";

inline constexpr float knob_size_pt = 72.0f;

// One knob of the card: label, field of the edited settings, range, reset value, unit and help.
struct KnobSpec {
    const char* label;
    float Settings::*field;
    ui::KnobRange range;
    float reset;
    const char* unit;
    const char* help;
};

// Left to right; ranges and resets are the parameters' ranges and defaults.
inline constexpr std::array<KnobSpec, knob_count> knob_specs{{
    {"Target", &Settings::target, {-40.0f, 0.0f}, -14.0f, " LUFS",
     "Loudness every part lands at, over its first 100 ms."},
    {"Amount", &Settings::amount, {0.0f, 100.0f}, 100.0f, " %",
     "Share of the correction. 50 % halves the differences between parts."},
    {"Range", &Settings::range, {0.0f, 24.0f}, 12.0f, " dB", "Most boost or cut a part gets."},
    {"Measure from", &Settings::measure_from, {20.0f, 300.0f}, 20.0f, " Hz",
     "The measurement hears only what is above this. Set it to Harrow's Split when Harrow makes the sub; the gain "
     "still applies to the whole signal."},
    {"Gate", &Settings::gate, {-60.0f, -20.0f}, -48.0f, " dB",
     "Note-start threshold, and the loudness under which a part keeps the last gain."},
    {"Output", &Settings::output, {-12.0f, 12.0f}, 0.0f, " dB", "Output trim."},
}};

void draw_controls_card(Settings& settings, EditorState& state);

} // namespace stavel
