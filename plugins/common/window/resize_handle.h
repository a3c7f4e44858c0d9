#pragma once
// The corner handle that resizes the editor from inside: its size and the size a drag asks for.
// Positions and sizes are in points.

#include <imgui.h>

#include "framework/editor_window_state.h"

namespace window {

// Side of the square handle in the bottom-right corner.
inline constexpr float resize_handle_size_pt = 16.0f;

// The size a drag requests: the pointer position minus the content area's top-left corner plus
// half the handle, so the pointer stays over the handle's centre; at least `minimum` in each
// dimension, rounded to whole points.
clapfw::WindowSize handle_request_points(ImVec2 pointer, ImVec2 content_top_left, float handle_size_pt,
                                         clapfw::WindowSize minimum);

// Submits the handle as the last item of the current window, at its bottom-right corner, and
// returns the size requested this frame while it is dragged (zero size when there is none:
// not dragged, or the same size as the window or the previous request of this drag).
// `last_request` is the drag's memory, kept by the caller across frames.
clapfw::WindowSize resize_handle(clapfw::WindowSize window_points, clapfw::WindowSize minimum,
                                 clapfw::WindowSize& last_request);

} // namespace window
