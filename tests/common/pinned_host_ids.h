#pragma once
// The ten parameters' host ids, as hosts have stored them in projects (automation lanes): written
// here once, as literals, so that a changed id string or hash fails the tests instead of silently
// orphaning a user's automation.

#include <array>
#include <cstdint>

namespace stavel::test {

inline constexpr uint32_t source_id = 1250977819;
inline constexpr uint32_t segment_id = 1973722931;
inline constexpr uint32_t grid_id = 3181382;
inline constexpr uint32_t target_id = 1266577809;
inline constexpr uint32_t amount_id = 733630552;
inline constexpr uint32_t range_id = 108280125;
inline constexpr uint32_t from_id = 3151786;
inline constexpr uint32_t gate_id = 3165387;
inline constexpr uint32_t output_id = 1141971201;
inline constexpr uint32_t bypass_id = 773352680;

// In host order.
inline constexpr std::array<uint32_t, 10> host_ids{source_id, segment_id, grid_id, target_id, amount_id,
                                                   range_id,  from_id,    gate_id, output_id, bypass_id};

} // namespace stavel::test
