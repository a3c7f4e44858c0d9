#pragma once
// What the X11 editor tests do to a window from outside, as a user and the server would: find the
// editor's window inside its parent, read back its pixels, and send it pointer events.

#include <X11/Xlib.h>

#include "screen_image.h"

namespace window::test {

// The one child of `parent`; 0 when it has none or several.
::Window only_child(Display* display, ::Window parent);

// The window's pixels as 8-bit RGB, whatever the visual's channel masks; empty when it cannot be read.
Image capture_window(Display* display, ::Window window);

// Button 1 pressed or released at (x_px, y_px) inside `window`.
void send_button(Display* display, ::Window window, bool press, int x_px, int y_px);

// The pointer moved to (x_px, y_px) inside `window`, with button 1 held or not.
void send_motion(Display* display, ::Window window, int x_px, int y_px, bool button_held);

} // namespace window::test
