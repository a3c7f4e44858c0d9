#pragma once
// Logical editor sizes to the host's physical pixels.

#include <cmath>
#include <cstdint>

#include "framework/editor_window_state.h"

namespace clapfw {

inline uint32_t to_pixels(uint32_t points, double scale) {
    const double pixels = std::round(double(points) * scale);
    return pixels <= 0.0 ? 0u : pixels >= 4294967295.0 ? UINT32_MAX : uint32_t(pixels);
}

inline WindowSize to_pixels(WindowSize size, double scale) {
    return {to_pixels(size.width, scale), to_pixels(size.height, scale)};
}

} // namespace clapfw
