#include "apply_edits.h"

#include <array>
#include <cmath>

namespace stavel {
namespace {

struct KnobField {
    float Settings::*field;
    ParamIndex param;
};

// The order of EditorState::gesture_open.
constexpr std::array<KnobField, knob_count> knob_fields{{
    {&Settings::target, knob_params[0]},
    {&Settings::amount, knob_params[1]},
    {&Settings::range, knob_params[2]},
    {&Settings::measure_from, knob_params[3]},
    {&Settings::gate, knob_params[4]},
    {&Settings::output, knob_params[5]},
}};

// Knob values land on what the editor shows, a tenth of the unit, so the host shows "30 %" and not
// "30.000002 %". Adding +0 turns a rounded −0 into 0.
float shown(float value) {
    if (!std::isfinite(value))
        return value;
    return static_cast<float>(std::round(static_cast<double>(value) * 10.0) / 10.0) + 0.0f;
}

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
        // Compared on the shown resolution too: a value the host set between two tenths, or one a
        // parameter can only hold a float's width away from its tenth, is not an edit.
        const float before = shown(unedited.*knob.field);
        const float after = shown(edited.*knob.field);
        const bool changed = !(after == before); // NaN on either side counts as changed
        bool& open = state.gesture_open[i];
        if (changed) {
            if (!open)
                setter.begin(knob.param);
            setter.set(knob.param, params[knob.param].normalized_showing(after));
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
