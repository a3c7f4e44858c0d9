#pragma once
// UTF-8 and the interface's UTF-16 strings, always within the fixed buffers the interface uses and
// always terminated. Invalid input becomes U+FFFD rather than being read past.

#include <cstddef>
#include <string>

namespace stavel_vst3 {

// Writes `text` into `out` (capacity in UTF-16 units, terminator included), cut at a whole
// character when it does not fit.
void utf8_to_utf16(const std::string& text, char16_t* out, std::size_t capacity);
// Reads at most `capacity` units of `text` (to its terminator, if there is one before).
std::string utf16_to_utf8(const char16_t* text, std::size_t capacity);
// Copies `text` into a char buffer of `capacity` bytes, terminated.
void copy_ascii(const char* text, char* out, std::size_t capacity);

} // namespace stavel_vst3
