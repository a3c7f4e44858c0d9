#pragma once
// Our declarations of the CLAP 1.2.2 binary interface: only the pieces Stavel uses, laid out
// exactly as the published C headers lay them out. Every struct's size and field offsets are
// pinned with static_asserts next to it: a slip here crashes real hosts.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define CLAP_ABI_CALL __cdecl
#else
#define CLAP_ABI_CALL
#endif

namespace clap {

using Id = uint32_t;
inline constexpr Id invalid_id = UINT32_MAX;

inline constexpr std::size_t name_size = 256;
inline constexpr std::size_t path_size = 1024;

struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
static_assert(sizeof(Version) == 12);

inline constexpr Version version_1_2_2{1, 2, 2};

// Fixed-point song positions in transport events.
using BeatTime = int64_t;
using SecTime = int64_t;
inline constexpr int64_t beattime_factor = int64_t(1) << 31;
inline constexpr int64_t sectime_factor = int64_t(1) << 31;

} // namespace clap
