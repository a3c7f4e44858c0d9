/*
 * Keeps each parameter in its own heap allocation in the order of adding, so a reference returned
 * by add stays valid while the list grows, and looks parameters up by linear scan.
 */
#include "framework/param_set.h"

namespace clapfw {

Param& ParamSet::add(ParamDescription desc) {
    params_.push_back(std::make_unique<Param>(std::move(desc)));
    return *params_.back();
}

void ParamSet::add_field(PersistedField field) { fields_.push_back(std::move(field)); }

Param* ParamSet::find_by_host_id(uint32_t host_id) const {
    for (const auto& p : params_)
        if (p->host_id() == host_id) return p.get();
    return nullptr;
}

Param* ParamSet::find_by_id(std::string_view id) const {
    for (const auto& p : params_)
        if (p->description().id == id) return p.get();
    return nullptr;
}

} // namespace clapfw
