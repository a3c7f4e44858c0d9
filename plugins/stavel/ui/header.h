#pragma once
// The header row: an accent bar, the plug-in's name and subtitle on the left, and the bypass and
// source selectors from the right edge (header_controls.h).

#include "core/settings.h"

namespace stavel {

// `settings` is the frame's edited copy, changed by the selectors.
void draw_header(Settings& settings);

} // namespace stavel
