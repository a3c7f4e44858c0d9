#include "update_editor.h"

#include <cmath>

#include "apply_edits.h"
#include "draw_editor.h"
#include "model/settings_view.h"

namespace stavel {

void take_snapshot(EditorState& state, const Snapshot& snapshot) {
    if (state.has_snapshot && snapshot.learn_count != state.last_learn_count && std::isfinite(snapshot.learned_lufs))
        state.pending_target = snapshot.learned_lufs;
    state.has_snapshot = true;
    state.last_learn_count = snapshot.learn_count;
    state.snapshot = snapshot;
}

void update_editor(ImGuiContext* context, clapfw::ParamSetter& setter, EditorState& state,
                   const PluginParams& params, EditorBridge& bridge) {
    IM_ASSERT(context == ImGui::GetCurrentContext() && "the editor frame runs on its window's current context");
    (void)context;

    // 1. Oldest first; each one compared with the one before it.
    Snapshot taken;
    while (bridge.snapshot_ring.pop(taken))
        take_snapshot(state, taken);

    // 2. The panels edit only the copy.
    const Settings unedited = settings_from(params);
    Settings edited = unedited;

    // 3. The window's panel is already open and spans the whole window.
    draw_editor(edited, state);

    // 4.
    apply_edits(setter, params, unedited, edited, state);

    // 5. Any number of clicks before the next block arm LEARN once.
    if (state.learn_requested) {
        state.learn_requested = false;
        bridge.learn_request.store(true, std::memory_order_release);
    }
}

} // namespace stavel
