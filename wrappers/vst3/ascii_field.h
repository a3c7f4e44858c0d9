#pragma once
// The interface's fixed-size char fields (class info, factory info): copied in, cut to fit,
// always terminated.

#include <cstddef>

namespace stavel_vst3 {

void copy_ascii(const char* text, char* out, std::size_t capacity);

} // namespace stavel_vst3
