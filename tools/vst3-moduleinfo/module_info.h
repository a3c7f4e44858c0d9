#pragma once
// A module's description in the VST 3 module-info format, from its factory: the module's name
// and version, the factory's facts, and each class as the factory describes it.

#include <string>

#include <nlohmann/json.hpp>

#include "vst3/abi/base.h"

namespace stavel::moduleinfo {

// Member order as the format lists them.
nlohmann::ordered_json describe_module(vst3::IPluginFactory& factory, const std::string& name,
                                       const std::string& version);

} // namespace stavel::moduleinfo
