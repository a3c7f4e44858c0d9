#pragma once
// The result codes a call at the interface may give back: any other value is a plug-in fault.

#include "vst3/abi/base.h"

namespace stavel::fuzz {

inline bool is_result_code(vst3::tresult r) {
    switch (r) {
    case vst3::kNoInterface:
    case vst3::kResultOk:
    case vst3::kResultFalse:
    case vst3::kInvalidArgument:
    case vst3::kNotImplemented:
    case vst3::kInternalError:
    case vst3::kNotInitialized:
    case vst3::kOutOfMemory: return true;
    default: return false;
    }
}

} // namespace stavel::fuzz
