#pragma once
// Host ids of parameters: a fixed hash of the parameter's string id, so ids stay stable across
// versions (hosts store them in automation lanes).

#include <cstdint>
#include <string_view>

namespace clapfw {

constexpr uint32_t host_id_of(std::string_view id) {
    uint32_t h = 0;
    for (char c : id) h = h * 31u + static_cast<uint8_t>(c);
    return h & 0x7fffffffu;
}

} // namespace clapfw
