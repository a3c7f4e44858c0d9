#include "update_editor.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "apply_edits.h"
#include "controls_card.h"
#include "draw_editor.h"
#include "model/settings_view.h"

namespace stavel {
namespace {

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Whether two snapshots draw the same; NaN spreads compare equal to themselves.
bool shows_the_same(const Snapshot& a, const Snapshot& b) {
    if (a.part_count != b.part_count || a.tempo_bpm != b.tempo_bpm || !same_bits(a.gain_now_db, b.gain_now_db) ||
        !same_bits(a.spread_in, b.spread_in) || !same_bits(a.spread_out, b.spread_out) ||
        a.learn_count != b.learn_count || a.latency_samples != b.latency_samples ||
        !same_bits(a.sample_rate, b.sample_rate) || a.learn_armed != b.learn_armed ||
        a.host_transport != b.host_transport || a.quiet_since != b.quiet_since || a.input_heard != b.input_heard ||
        !same_bits(a.momentary_in_lufs, b.momentary_in_lufs) || !same_bits(a.momentary_out_lufs, b.momentary_out_lufs))
        return false;
    for (std::size_t i = 0; i < a.history.size(); ++i) {
        const PartRecord& x = a.history[i];
        const PartRecord& y = b.history[i];
        if (!same_bits(x.loudness_in, y.loudness_in) || !same_bits(x.gain_db, y.gain_db) ||
            !same_bits(x.target_lufs, y.target_lufs) || x.quiet_before.parts != y.quiet_before.parts ||
            !same_bits(x.quiet_before.loudest_lufs, y.quiet_before.loudest_lufs))
            return false;
    }
    return true;
}

// The status line shows the latency the host was told, which a snapshot only carries once audio
// has run.
void show_reported_latency(EditorState& state, const EditorBridge& bridge) {
    const ReportedLatency reported = bridge.reported_latency.load(std::memory_order_acquire);
    if (!(reported.sample_rate > 0.0f)) return;
    state.snapshot.latency_samples = reported.samples;
    state.snapshot.sample_rate = reported.sample_rate;
}

void drain_snapshots(EditorState& state, EditorBridge& bridge) {
    Snapshot taken;
    while (bridge.snapshot_ring.pop(taken)) take_snapshot(state, taken);
    show_reported_latency(state, bridge);
}

ParamReadings read_params(const PluginParams& params) {
    ParamReadings readings{};
    for (uint32_t i = 0; i < param_count; ++i) {
        const clapfw::Param& param = params[static_cast<ParamIndex>(i)];
        readings[2 * i] = param.unmodulated_normalized();
        readings[2 * i + 1] = param.normalized();
    }
    return readings;
}

bool same_readings(const ParamReadings& a, const ParamReadings& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}

} // namespace

void take_snapshot(EditorState& state, const Snapshot& snapshot) {
    if (state.has_snapshot && snapshot.learn_count != state.last_learn_count && std::isfinite(snapshot.learned_lufs))
        state.pending_target = snapshot.learned_lufs;
    if (!shows_the_same(state.snapshot, snapshot)) state.snapshot_changed = true;
    state.has_snapshot = true;
    state.last_learn_count = snapshot.learn_count;
    state.snapshot = snapshot;
}

bool editor_needs_frame(EditorState& state, const PluginParams& params, EditorBridge& bridge) {
    const Snapshot before = state.snapshot;
    drain_snapshots(state, bridge);
    if (!shows_the_same(before, state.snapshot)) state.snapshot_changed = true;
    return state.snapshot_changed || state.pending_target.has_value() || wheel_burst_over(state) ||
           !same_readings(state.shown_params, read_params(params));
}

void update_editor(ImGuiContext* context, clapfw::ParamSetter& setter, EditorState& state, const PluginParams& params,
                   EditorBridge& bridge) {
    IM_ASSERT(context == ImGui::GetCurrentContext() && "the editor frame runs on its window's current context");
    (void)context;

    // 1. Oldest first; each one compared with the one before it.
    drain_snapshots(state, bridge);
    state.snapshot_changed = false;
    state.shown_params = read_params(params);

    // 2. The panels edit only the copy, of the values the host and the state keep: host
    // modulation is shown beside them and never written back as the base.
    const Settings unedited = settings_from(params, ParamValues::Unmodulated);
    Settings edited = unedited;
    for (std::size_t i = 0; i < knob_specs.size(); ++i) {
        const clapfw::Param& param = params[knob_specs[i].param];
        state.modulated[i] = param.modulation() != 0.0f ? param.value() : std::nanf("");
    }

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
