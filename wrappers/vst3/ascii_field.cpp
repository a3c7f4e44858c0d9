/*
 * Copies C strings into bounded char arrays; null text gives an empty string.
 */
#include "ascii_field.h"

#include <algorithm>
#include <cstring>

namespace stavel_vst3 {

void copy_ascii(const char* text, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    // A 70-character text in a 64-byte field keeps 63.
    const std::size_t length = text ? std::min(std::strlen(text), capacity - 1) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace stavel_vst3
