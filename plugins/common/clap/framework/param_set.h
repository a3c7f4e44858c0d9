#pragma once
// The plug-in's parameters in host order, plus the persisted non-parameter fields (named strings
// the state saves next to the parameters, such as the editor's window size).
//
// Built once on the main thread before any host call; the set itself never changes afterwards,
// only the parameters' atomic values do.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/param.h"

namespace clapfw {

struct PersistedField {
    std::string key;
    std::function<std::optional<std::string>()> save; // nothing: the field is left out
    std::function<bool(const std::string&)> load;     // false: the text was not understood
};

class ParamSet {
public:
    Param& add(ParamDescription desc);
    void add_field(PersistedField field);

    std::size_t size() const { return params_.size(); }
    Param& at(std::size_t index) { return *params_[index]; }
    const Param& at(std::size_t index) const { return *params_[index]; }
    Param* find_by_host_id(uint32_t host_id) const;
    Param* find_by_id(std::string_view id) const;

    const std::vector<PersistedField>& fields() const { return fields_; }

private:
    std::vector<std::unique_ptr<Param>> params_;
    std::vector<PersistedField> fields_;
};

} // namespace clapfw
