#pragma once
// The engine's Settings record built from the parameters: the same conversion for the audio
// thread (every block) and the editor (every frame). Lock-free reads; allocation-free.

#include "core/settings.h"
#include "model/plugin_params.h"

namespace stavel {

inline Settings settings_from(const PluginParams& params) {
    Settings s;
    s.target = params[param_target].value();
    s.amount = params[param_amount].value();
    s.range = params[param_range].value();
    s.measure_from = params[param_from].value();
    s.gate = params[param_gate].value();
    s.output = params[param_output].value();
    s.source = params[param_source].index() == 1 ? Source::Midi : Source::Audio;
    s.segment = params[param_segment].index() == 1 ? Segment::Grid : Segment::Notes;
    const int32_t grid = params[param_grid].index();
    s.grid = grid >= 1 && grid <= 4 ? static_cast<Grid>(grid) : Grid::Bar;
    s.bypass = params[param_bypass].on();
    return s;
}

} // namespace stavel
