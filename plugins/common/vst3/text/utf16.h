#pragma once
// UTF-8 and the UTF-16 of VST 3 strings (String128, the Unicode class info), both ways, for the
// plug-in side and the host side alike. Malformed input reads as U+FFFD; fixed-size fields are
// never read or written past their capacity.

#include <cstddef>
#include <string>
#include <string_view>

#include "vst3/abi/base.h"

namespace vst3::text {

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

// The text of a fixed-size UTF-16 field: up to its first NUL, or all of it when it has none.
std::u16string_view utf16_field(const char16* field, std::size_t capacity);

template <std::size_t N>
std::string utf8_of_field(const char16 (&field)[N]) {
    return to_utf8(utf16_field(field, N));
}

// Writes `text` into a fixed-size UTF-16 field, cut to fit at a whole character, always
// NUL-terminated.
void write_utf16_field(std::string_view utf8, char16* field, std::size_t capacity);

} // namespace vst3::text
