#pragma once
// The VST 3 text helpers under the host side's names.

#include "vst3/text/utf16.h"

namespace vst3::hosting {

using text::to_utf16;
using text::to_utf8;
using text::utf16_field;
using text::utf8_of_field;
using text::write_utf16_field;

} // namespace vst3::hosting
