#include "apply_edits.h"

#include <array>

namespace stavel {
namespace {

struct KnobField {
    float Settings::*field;
    ParamIndex param;
};

// The order of EditorState::gesture_open.
constexpr std::array<KnobField, knob_count> knob_fields{{
    {&Settings::target, param_target},
    {&Settings::amount, param_amount},
    {&Settings::range, param_range},
    {&Settings::measure_from, param_from},
    {&Settings::gate, param_gate},
    {&Settings::output, param_output},
}};

void send_at_once(clapfw::ParamSetter& setter, ParamIndex param, float normalized) {
    setter.begin(param);
    setter.set(param, normalized);
    setter.end(param);
}

// A step parameter's normalised value: index / (count − 1), through the parameter's own mapping.
void send_step_if_changed(clapfw::ParamSetter& setter, const PluginParams& params, ParamIndex param, int before,
                          int after) {
    if (before != after)
        send_at_once(setter, param, params[param].normalize(static_cast<float>(after)));
}

} // namespace

void apply_edits(clapfw::ParamSetter& setter, const PluginParams& params, const Settings& unedited,
                 const Settings& edited, EditorState& state) {
    for (std::size_t i = 0; i < knob_fields.size(); ++i) {
        const KnobField& knob = knob_fields[i];
        const float before = unedited.*knob.field;
        const float after = edited.*knob.field;
        const bool changed = !(after == before); // NaN on either side counts as changed
        bool& open = state.gesture_open[i];
        if (changed) {
            if (!open)
                setter.begin(knob.param);
            setter.set(knob.param, params[knob.param].normalize(after));
            if (state.pointer_down) {
                open = true;
            } else {
                setter.end(knob.param);
                open = false;
            }
        } else if (!state.pointer_down && open) {
            setter.end(knob.param);
            open = false;
        }
    }

    send_step_if_changed(setter, params, param_bypass, unedited.bypass ? 1 : 0, edited.bypass ? 1 : 0);
    send_step_if_changed(setter, params, param_source, static_cast<int>(unedited.source),
                         static_cast<int>(edited.source));
    send_step_if_changed(setter, params, param_segment, static_cast<int>(unedited.segment),
                         static_cast<int>(edited.segment));
    send_step_if_changed(setter, params, param_grid, static_cast<int>(unedited.grid), static_cast<int>(edited.grid));
}

} // namespace stavel
