#pragma once
// Float to unsigned integer conversions that saturate: negative values and NaN give 0, values past
// the top of the type give its maximum (a plain cast would be undefined there).

#include <cstdint>
#include <limits>

namespace dsp {

inline uint32_t saturate_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

inline uint64_t saturate_u64(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 18446744073709551616.0f) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

} // namespace dsp
