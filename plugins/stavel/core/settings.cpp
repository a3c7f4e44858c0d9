/*
 * Walks the parameter table twice, so that a non-finite value in a late field is reported before a
 * range error in an early one.
 */
#include "core/settings.h"

#include <cmath>

#include "core/param_facts.h"

namespace stavel {

const char* validate_settings(const Settings& s) {
    for (const ParamFacts& p : param_facts) {
        if (p.is_float() && !std::isfinite(s.*p.field)) return "non-finite setting";
    }
    for (const ParamFacts& p : param_facts) {
        if (p.is_float() && !(s.*p.field >= p.min && s.*p.field <= p.max)) return "setting out of range";
    }
    return nullptr;
}

} // namespace stavel
