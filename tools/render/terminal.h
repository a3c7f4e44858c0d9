#pragma once
// The renderer's questions about the terminal: whether standard error goes to one (a progress bar
// only makes sense there) and how wide it is.

namespace stavel::render {

bool stderr_is_terminal();
// Columns of the terminal on standard error; 80 when it cannot tell.
int stderr_columns();

} // namespace stavel::render
