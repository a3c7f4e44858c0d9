#pragma once
// The engine's Settings record built from the parameters: the same conversion for the audio
// thread (every block) and the editor (every frame). Lock-free reads; allocation-free.

#include "core/param_facts.h"
#include "core/settings.h"
#include "model/plugin_params.h"

namespace stavel {

// Which values to read: the engine runs on the current ones (host modulation included); the
// editor shows and edits the unmodulated ones, which are what the host and the state keep.
enum class ParamValues { Current, Unmodulated };

inline Settings settings_from(const PluginParams& params, ParamValues which = ParamValues::Current) {
    const bool current = which == ParamValues::Current;
    Settings s;
    for (uint32_t i = 0; i < param_count; ++i) {
        const ParamFacts& facts = param_facts[i];
        const clapfw::Param& param = params[ParamIndex(i)];
        if (facts.is_float()) {
            s.*facts.field = current ? param.value() : param.unmodulated_value();
        } else if (facts.shape == ParamShape::Switch) {
            facts.set_index(s, int32_t(current ? param.on() : param.unmodulated_on()));
        } else {
            facts.set_index(s, current ? param.index() : param.unmodulated_index());
        }
    }
    return s;
}

} // namespace stavel
