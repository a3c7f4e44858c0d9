#pragma once
// The one platform call of the renderer: whether standard error goes to a terminal (a progress
// bar only makes sense there).

namespace stavel::render {

bool stderr_is_terminal();

} // namespace stavel::render
