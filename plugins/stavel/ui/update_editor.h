#pragma once
// One editor frame, called by the window for every frame on the host's GUI thread, inside the
// window's full-window panel (content area = the whole window, top-left at (0, 0)).
//
// Order: drain the snapshot ring (applying the learn-count rules), build the settings from the
// parameters and an edited copy, draw, send the edits as host gestures, forward a LEARN click to
// the audio thread. The window asks editor_needs_frame on every timer tick and draws a frame
// only when it says so, or on input.
//
// Never blocks: the ring is drained with non-blocking pops and parameters are atomic reads.

#include <imgui.h>

#include "editor_state.h"
#include "framework/param_setter.h"
#include "model/editor_bridge.h"
#include "model/plugin_params.h"

namespace stavel {

void update_editor(ImGuiContext* context, clapfw::ParamSetter& setter, EditorState& state, const PluginParams& params,
                   EditorBridge& bridge);

// Between frames, on the GUI thread: drains the ring into `state` and says whether a frame would
// now show something else than the last one did (a snapshot that draws differently, a learned
// target to send, a parameter the host changed or modulated) or has a wheel gesture to end.
bool editor_needs_frame(EditorState& state, const PluginParams& params, EditorBridge& bridge);

// Takes one snapshot into `state`. A changed learn_count with a finite learned_lufs makes that
// loudness the pending target, except for the very first snapshot of the instance's life, which
// only records the count (a learn from before the editor ever looked is not applied).
void take_snapshot(EditorState& state, const Snapshot& snapshot);

} // namespace stavel
