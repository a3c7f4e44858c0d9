#pragma once
// Numbers as the editor shows them: one decimal, and a value that rounds to zero from below is
// "0.0", never "-0.0" (a sign on nothing reads as a cut). Fixed buffers, no allocation.

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace ui {

// `value` with one decimal into `out` ("%.1f", or "%+.1f" with `explicit_sign`, which keeps
// "+0.0" for a positive zero); returns the length written.
inline int format_one_decimal(float value, char* out, std::size_t size, bool explicit_sign = false) {
    int length = std::snprintf(out, size, explicit_sign ? "%+.1f" : "%.1f", static_cast<double>(value));
    if (length == 4 && std::strcmp(out, "-0.0") == 0) {
        std::memmove(out, out + 1, 4); // the digits and the terminator
        length = 3;
    }
    return length;
}

} // namespace ui
