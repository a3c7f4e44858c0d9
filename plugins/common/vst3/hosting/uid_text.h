#pragma once
// The text form of a class id, as hosts write it in project files and moduleinfo.json: the four
// 32-bit words in upper-case hex, the same on every platform whatever the byte layout.

#include <optional>
#include <string>
#include <string_view>

#include "vst3/abi/base.h"

namespace vst3::hosting {

std::string uid_text(const void* id);
inline std::string uid_text(const Uid& id) { return uid_text(id.bytes); }

// The id whose text is `text` (32 hex digits, either case), or nothing.
std::optional<Uid> uid_from_text(std::string_view text);

} // namespace vst3::hosting
