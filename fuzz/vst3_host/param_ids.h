#pragma once
// Parameter ids to call with: the plug-in's own (the .clap's host ids, which are below 2^31 and
// so the same at the VST 3 interface), and ids it does not have.

#include "vst3/abi/events.h"
#include "byte_program.h"
#include "pinned_host_ids.h"

namespace stavel::fuzz {

inline vst3::ParamID host_param_id(ByteProgram& in) {
    return stavel::test::host_ids[in.below(uint32_t(stavel::test::host_ids.size()))] & 0x7FFFFFFFu;
}

// Mostly one of the plug-in's ids, else one with the top bit set, an edge or anything.
inline vst3::ParamID any_param_id(ByteProgram& in) {
    const uint8_t kind = in.byte();
    if (kind < 192) return host_param_id(in);
    if (kind < 208) return host_param_id(in) | 0x80000000u;
    static const vst3::ParamID edges[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    if (kind < 240) return in.pick(edges);
    return in.u32();
}

} // namespace stavel::fuzz
