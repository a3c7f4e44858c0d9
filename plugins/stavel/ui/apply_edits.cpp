#include "apply_edits.h"

#include "controls_card.h"

namespace stavel {
namespace {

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
    for (std::size_t i = 0; i < knob_specs.size(); ++i) {
        const KnobSpec& knob = knob_specs[i];
        const float Settings::*field = param_facts[knob.param].field;
        const float before = unedited.*field;
        const float after = edited.*field;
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

    for (const ParamIndex param : {param_bypass, param_source, param_segment, param_grid}) {
        const ParamFacts& facts = param_facts[param];
        send_step_if_changed(setter, params, param, facts.index_in(unedited), facts.index_in(edited));
    }
}

} // namespace stavel
