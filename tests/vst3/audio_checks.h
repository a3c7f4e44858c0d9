#pragma once
// Checks on rendered audio shared by the VST 3 tests.

#include <cstdint>

#include "render_plan.h"

namespace stavel::test {

// True when out[from, to) is the input `latency` frames earlier, bit for bit, on every channel:
// what a bypassed instance plays.
inline bool passes_input_through(const Audio& out, const Audio& in, uint32_t latency, uint32_t from, uint32_t to) {
    for (std::size_t c = 0; c < out.size(); ++c) {
        for (uint32_t n = from; n < to; ++n) {
            if (out[c][n] != in[c][n - latency]) return false;
        }
    }
    return true;
}

} // namespace stavel::test
