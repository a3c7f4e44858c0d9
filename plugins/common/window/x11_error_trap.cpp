#include "window/x11_error_trap.h"

#include <algorithm>
#include <array>

namespace window {

namespace {

// Open editor windows each own one display connection; a module rarely has more than a few.
// Fixed storage: a full table simply leaves further displays to the previous handler.
struct Trapped {
    Display* display = nullptr;
    bool failed = false;
};
std::array<Trapped, 64> trapped;
int open_count = 0;
XErrorHandler previous_handler = nullptr;

Trapped* find(Display* display) {
    const auto it =
        std::find_if(trapped.begin(), trapped.end(), [display](const Trapped& t) { return t.display == display; });
    return it == trapped.end() ? nullptr : &*it;
}

int on_error(Display* display, XErrorEvent* error) {
    if (Trapped* t = find(display)) {
        t->failed = true;
        return 0;
    }
    return previous_handler ? previous_handler(display, error) : 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
    if (open_count++ == 0) previous_handler = XSetErrorHandler(on_error);
    if (Trapped* slot = find(nullptr)) *slot = {display, false};
}

X11ErrorTrap::~X11ErrorTrap() {
    if (Trapped* t = find(display_)) *t = {};
    if (--open_count == 0) {
        const XErrorHandler current = XSetErrorHandler(previous_handler);
        // Someone installed a handler over ours meanwhile: leave theirs in place.
        if (current != on_error) XSetErrorHandler(current);
        previous_handler = nullptr;
    }
}

bool X11ErrorTrap::sync_and_take_error() {
    XSync(display_, False);
    Trapped* t = find(display_);
    if (!t) return false;
    const bool failed = t->failed;
    t->failed = false;
    return failed;
}

} // namespace window
