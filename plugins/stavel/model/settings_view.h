#pragma once
// The engine's Settings record built from the parameters: the same conversion for the audio
// thread (every block) and the editor (every frame). Lock-free reads; allocation-free.

#include "core/param_facts.h"
#include "core/settings.h"
#include "model/plugin_params.h"

namespace stavel {

inline Settings settings_from(const PluginParams& params) {
    Settings s;
    for (uint32_t i = 0; i < param_count; ++i) {
        const ParamFacts& facts = param_facts[i];
        const clapfw::Param& param = params[ParamIndex(i)];
        if (facts.is_float())
            s.*facts.field = param.value();
        else
            facts.set_index(s, facts.shape == ParamShape::Switch ? int32_t(param.on()) : param.index());
    }
    return s;
}

} // namespace stavel
