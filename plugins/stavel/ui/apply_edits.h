#pragma once
// Sends the differences between the frame's unedited settings and the copy the panels edited to
// the host, as parameter gestures through the framework's setter (GUI thread; the values reach
// the host and the audio thread at the next hand-over).
//
// Knob parameters: while a pointer button is held, a changed value opens a gesture (once) and
// sets the value; the gesture stays open over frames without change and ends in the first frame
// without a held button. A burst of mouse wheel notches on a knob counts as a held button until
// wheel_burst_pause_s passes without a notch. Otherwise a change is begin, set and end at once
// (keyboard steps, resets, a learned target). Switches and selectors are always begin, set and end at once.
// Knob values are sent on the tenth of the unit the editor shows, as the normalized value whose
// plain value is that number (or the nearest a normalized value reaches).

#include "core/settings.h"
#include "editor_state.h"
#include "framework/param_setter.h"
#include "model/plugin_params.h"

namespace stavel {

void apply_edits(clapfw::ParamSetter& setter, const PluginParams& params, const Settings& unedited,
                 const Settings& edited, EditorState& state);

} // namespace stavel
