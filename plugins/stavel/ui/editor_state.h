#pragma once
// The editor's own record: created with the editor object right after the instance, whether or
// not a window ever opens, and kept across closing and reopening the window. GUI thread only.

#include <array>
#include <optional>

#include "core/snapshot.h"

namespace stavel {

// Continuous parameters the knobs edit, in the order of EditorState::gesture_open.
inline constexpr int knob_count = 6;

// The hint line when no control under the pointer or with keyboard focus has help of its own.
inline constexpr const char* intro_text =
    "Put Stavel on the bass after its sound design. Press LEARN on the switch-up that sits right, or set Target.";

struct EditorState {
    const char* hint = intro_text;             // bottom line; reset every frame (static texts only)
    bool has_snapshot = false;                 // a snapshot was taken since the instance was created
    uint32_t last_learn_count = 0;             // learn_count of the last snapshot taken
    std::optional<float> pending_target;       // learned target in LUFS, waiting for "Target"
    Snapshot snapshot;                         // most recent snapshot (a placeholder before the first)
    bool learn_requested = false;              // LEARN was clicked in this frame
    bool pointer_down = false;                 // any pointer button held in this frame's input
    std::array<bool, knob_count> gesture_open{}; // a host edit gesture is open, per knob parameter
};

// What the editor shows until the engine's first snapshot: no parts, no spread, nothing learned,
// 120 BPM, 48 kHz, no latency.
Snapshot placeholder_snapshot();

EditorState create_editor_state();

} // namespace stavel
