#include "core/settings.h"

#include <cmath>

namespace stavel {

std::optional<EngineError> validate_settings(const Settings& s) {
    const float floats[] = {s.target, s.amount, s.range, s.measure_from, s.gate, s.output};
    for (float v : floats) {
        if (!std::isfinite(v)) return EngineError::NonFiniteSetting;
    }
    const bool in_range = s.target >= -40.0f && s.target <= 0.0f      //
                          && s.amount >= 0.0f && s.amount <= 100.0f   //
                          && s.range >= 0.0f && s.range <= 24.0f      //
                          && s.measure_from >= 20.0f && s.measure_from <= 300.0f //
                          && s.gate >= -60.0f && s.gate <= -20.0f     //
                          && std::fabs(s.output) <= 12.0f;
    if (!in_range) return EngineError::SettingOutOfRange;
    return std::nullopt;
}

} // namespace stavel
