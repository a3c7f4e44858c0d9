#pragma once
// One editor frame, called by the window for every frame on the host's GUI thread, inside the
// window's full-window panel (content area = the whole window, top-left at (0, 0)).
//
// Order: drain the snapshot ring (applying the learn-count rules), build the settings from the
// parameters and an edited copy, draw, send the edits as host gestures, forward a LEARN click to
// the audio thread. The next frame needs no request: the window redraws on the host's timer at
// least every 40 ms (window::frame_period_ms), and sooner on input.
//
// Never blocks: the ring is drained with non-blocking pops and parameters are atomic reads.

#include <imgui.h>

#include "editor_state.h"
#include "framework/param_setter.h"
#include "model/editor_bridge.h"
#include "model/plugin_params.h"

namespace stavel {

void update_editor(ImGuiContext* context, clapfw::ParamSetter& setter, EditorState& state,
                   const PluginParams& params, EditorBridge& bridge);

// Takes one snapshot into `state`. A changed learn_count with a finite learned_lufs makes that
// loudness the pending target, except for the very first snapshot of the instance's life, which
// only records the count (a learn from before the editor ever looked is not applied).
void take_snapshot(EditorState& state, const Snapshot& snapshot);

} // namespace stavel
