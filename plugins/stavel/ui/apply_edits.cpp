#include "apply_edits.h"

#include <cmath>

#include "controls_card.h"

namespace stavel {
namespace {

// Knob values land on what the editor shows, a tenth of the unit, so the host shows "30 %" and not
// "30.000002 %". Adding +0 turns a rounded −0 into 0.
float shown(float value) {
    if (!std::isfinite(value)) return value;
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
    if (before != after) send_at_once(setter, param, params[param].normalize(static_cast<float>(after)));
}

} // namespace

void apply_edits(clapfw::ParamSetter& setter, const PluginParams& params, const Settings& unedited,
                 const Settings& edited, EditorState& state) {
    for (std::size_t i = 0; i < knob_specs.size(); ++i) {
        const KnobSpec& knob = knob_specs[i];
        const float Settings::*field = param_facts[knob.param].field;
        // Compared on the shown resolution too: a value the host set between two tenths, or one a
        // parameter can only hold a float's width away from its tenth, is not an edit.
        const float before = shown(unedited.*field);
        const float after = shown(edited.*field);
        const bool changed = !(after == before); // NaN on either side counts as changed
        bool& open = state.gesture_open[i];
        // A held button or a burst of wheel notches keeps the gesture open.
        const bool held = state.pointer_down || wheel_burst_open(state, static_cast<int>(i));
        if (changed) {
            if (!open) setter.begin(knob.param);
            setter.set(knob.param, params[knob.param].normalized_showing(after));
            if (held) {
                open = true;
            } else {
                setter.end(knob.param);
                open = false;
            }
        } else if (!held && open) {
            setter.end(knob.param);
            open = false;
        }
    }
    if (wheel_burst_over(state)) state.wheel.knob = -1; // its gesture ended above

    for (const ParamIndex param : {param_bypass, param_source, param_segment, param_grid}) {
        const ParamFacts& facts = param_facts[param];
        send_step_if_changed(setter, params, param, facts.index_in(unedited), facts.index_in(edited));
    }
}

} // namespace stavel
