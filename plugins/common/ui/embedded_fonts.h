#pragma once
// The two TrueType fonts compiled into the plug-in (Roboto Condensed, SIL Open Font License 1.1).
// The bytes are static, read-only and shared by every editor window.

#include <span>

namespace ui::embedded_fonts {

std::span<const unsigned char> roboto_condensed_regular();
std::span<const unsigned char> roboto_condensed_medium();

} // namespace ui::embedded_fonts
