/*
 * Times mouse wheel bursts, settles which control's help reaches the hint line and supplies the
 * editor's starting state. Notches are stamped and checked on the same state.clock, so replacing
 * that clock moves both together.
 */
#include "editor_state.h"

#include <chrono>
#include <limits>

namespace stavel {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void note_wheel_notch(EditorState& state, int knob) {
    state.wheel.knob = knob;
    state.wheel.last_notch_s = state.clock();
}

bool wheel_burst_open(const EditorState& state, int knob) {
    return state.wheel.knob == knob && state.clock() - state.wheel.last_notch_s < wheel_burst_pause_s;
}

// Stays true until wheel.knob goes negative or a new notch arrives, so the code that ends the
// gesture must also reset the knob.
bool wheel_burst_over(const EditorState& state) {
    return state.wheel.knob >= 0 && !wheel_burst_open(state, state.wheel.knob);
}

Snapshot placeholder_snapshot() {
    // NaN stands for a value not yet measured; paint_history, for one, draws its spread band only
    // when spread_out is finite.
    constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
    Snapshot s;
    s.part_count = 0;
    s.tempo_bpm = 120.0;
    s.gain_now_db = 0.0f;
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
