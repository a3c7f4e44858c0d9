#pragma once
// The engine's Settings record built from the parameters: the same conversion for the audio
// thread (every block) and the editor (every frame). Lock-free reads; allocation-free.

#include "core/settings.h"
#include "plugin_params.h"

namespace stavel {

// Which values to read: the engine runs on the current ones (host modulation included); the
// editor shows and edits the unmodulated ones, which are what the host and the state keep.
enum class ParamValues { Current, Unmodulated };

inline Settings settings_from(const PluginParams& params, ParamValues which = ParamValues::Current) {
    const bool current = which == ParamValues::Current;
    const auto plain = [&](ParamIndex index) {
        return current ? params[index].value() : params[index].unmodulated_value();
    };
    const auto variant = [&](ParamIndex index) {
        return current ? params[index].index() : params[index].unmodulated_index();
    };
    Settings s;
    s.target = plain(param_target);
    s.amount = plain(param_amount);
    s.range = plain(param_range);
    s.measure_from = plain(param_from);
    s.gate = plain(param_gate);
    s.output = plain(param_output);
    s.source = variant(param_source) == 1 ? Source::Midi : Source::Audio;
    s.segment = variant(param_segment) == 1 ? Segment::Grid : Segment::Notes;
    const int32_t grid = variant(param_grid);
    s.grid = grid >= 1 && grid <= 4 ? static_cast<Grid>(grid) : Grid::Bar;
    s.bypass = current ? params[param_bypass].on() : params[param_bypass].unmodulated_on();
    return s;
}

} // namespace stavel
