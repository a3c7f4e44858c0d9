#include "core/settings.h"

#include <cmath>

#include "core/param_facts.h"

namespace stavel {

std::optional<EngineError> validate_settings(const Settings& s) {
    for (const ParamFacts& p : param_facts) {
        if (p.is_float() && !std::isfinite(s.*p.field)) return EngineError::NonFiniteSetting;
    }
    for (const ParamFacts& p : param_facts) {
        if (p.is_float() && !(s.*p.field >= p.min && s.*p.field <= p.max)) return EngineError::SettingOutOfRange;
    }
    return std::nullopt;
}

} // namespace stavel
