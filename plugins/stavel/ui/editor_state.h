#pragma once
// The editor's own record: created with the editor object right after the instance, whether or
// not a window ever opens, and kept across closing and reopening the window. GUI thread only.

#include <array>
#include <memory>
#include <optional>

#include "core/snapshot.h"
#include "model/plugin_params.h"
#include "ui/backdrop.h"

namespace stavel {

// Continuous parameters the knobs edit, in the order of EditorState::gesture_open.
inline constexpr int knob_count = 6;

// The hint line when no control under the pointer or with keyboard focus has help of its own.
inline constexpr const char* intro_text =
    "Put Stavel on the bass after its sound design. Press LEARN on the switch-up that sits right, or set Target.";

// The parameters as the last frame read them: unmodulated and current normalized value of each.
using ParamReadings = std::array<float, 2 * param_count>;

// Seconds on a monotonic clock.
using EditorClock = double (*)();
double steady_seconds();

// A burst of mouse wheel notches on one knob is one host gesture; it ends once no notch has come
// for this long (seen on the window's timer, editor_needs_frame).
inline constexpr double wheel_burst_pause_s = 0.4;

struct WheelBurst {
    int knob = -1;             // index into gesture_open; -1: no burst under way
    double last_notch_s = 0.0; // on EditorState::clock
};

struct EditorState {
    const char* hint = intro_text;               // bottom line; reset every frame (static texts only)
    bool hint_hovered = false;                   // `hint` is the help of the control under the pointer
    bool has_snapshot = false;                   // a snapshot was taken since the instance was created
    uint32_t last_learn_count = 0;               // learn_count of the last snapshot taken
    std::optional<float> pending_target;         // learned target in LUFS, waiting for "Target"
    Snapshot snapshot;                           // most recent snapshot (a placeholder before the first)
    bool learn_requested = false;                // LEARN was clicked in this frame
    bool pointer_down = false;                   // any pointer button held in this frame's input
    std::array<bool, knob_count> gesture_open{}; // a host edit gesture is open, per knob parameter
    WheelBurst wheel;                            // the knob the wheel turns, while it does
    EditorClock clock = steady_seconds;          // times the wheel bursts
    // The knob parameters as host modulation makes them, read this frame (the knobs edit the
    // unmodulated values and show these as a second arc); NaN where nothing is modulated.
    std::array<float, knob_count> modulated{};
    // What the last drawn frame showed, so that frames without a change can be skipped.
    bool snapshot_changed = true; // a snapshot that draws differently came in since
    ParamReadings shown_params{}; // the parameters that frame read
    // The window's backdrop, painted around the cards; its buffers are kept from frame to frame.
    std::unique_ptr<ui::WindowBackdrop> backdrop = std::make_unique<ui::WindowBackdrop>();
};

// Offers a control's `help` to the hint line: the control under the pointer wins over the one
// with keyboard focus, whichever is drawn later.
void offer_hint(EditorState& state, const char* help, bool hovered, bool focused);

// A wheel notch moved knob `knob` in this frame.
void note_wheel_notch(EditorState& state, int knob);
// The wheel burst on `knob` is under way: its gesture stays open.
bool wheel_burst_open(const EditorState& state, int knob);
// A burst is over (its pause has passed) and its gesture still to be ended.
bool wheel_burst_over(const EditorState& state);

// What the editor shows until the engine's first snapshot: no parts, no spread, nothing learned,
// 120 BPM, 48 kHz, no latency.
Snapshot placeholder_snapshot();

EditorState create_editor_state();

} // namespace stavel
