/*
 * Supplies the editor's starting state and decides, control by control, whose help text the hint
 * line shows.
 */
#include "editor_state.h"

#include <limits>

namespace stavel {

Snapshot placeholder_snapshot() {
    constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
    Snapshot s;
    s.part_count = 0;
    s.tempo_bpm = 120.0;
    s.gain_now_db = 0.0f;
    // NaN marks a missing measurement; 0 would read as a real spread.
    s.spread_in = not_a_number;
    s.spread_out = not_a_number;
    s.learned_lufs = not_a_number;
    s.learn_count = 0;
    s.latency_samples = 0;
    s.sample_rate = 48000.0f;
    s.history = {};
    s.learn_armed = false;
    s.host_transport = false;
    return s;
}

void offer_hint(EditorState& state, const char* help, bool hovered, bool focused) {
    if (hovered) {
        state.hint = help;
        // Keeps focused controls drawn later in the frame from replacing this hint; draw_editor
        // clears it before any control is drawn.
        state.hint_hovered = true;
    } else if (focused && !state.hint_hovered) {
        state.hint = help;
    }
}

EditorState create_editor_state() {
    EditorState state;
    state.snapshot = placeholder_snapshot();
    return state;
}

} // namespace stavel
