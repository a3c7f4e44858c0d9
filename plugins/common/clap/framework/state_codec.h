#pragma once
// The saved state's document: compact JSON with "version", "params" (one member per parameter,
// sorted by key, each {"f32":…}, {"bool":…}, {"string":variant id} or, when reading only,
// {"i32":index}) and "fields" (persisted strings). Main thread only.

#include <string>
#include <string_view>

#include "framework/param_set.h"

namespace clapfw {

std::string encode_state(const ParamSet& params, const char* version);

// Decodes `document` completely before changing anything: a document that does not parse, lacks
// "params" or "fields", or holds a member of the wrong JSON type changes nothing and returns
// false. Otherwise applies every parameter and field it understands and returns true: a float
// outside its range is clamped into it (one that is not finite is skipped), an enumeration index
// outside the variants takes the parameter's default.
bool decode_state(const ParamSet& params, std::string_view document);

} // namespace clapfw
