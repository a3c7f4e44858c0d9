#pragma once
// Xlib reports protocol errors through one process-wide handler whose default ends the process.
// A host may destroy its parent window before it destroys our editor, and GLX context creation
// reports failure as errors, so while any editor window is open errors on the editors' own
// display connections are recorded here instead; errors on other connections go to the handler
// that was installed before. Installed with the first open window, restored with the last.
//
// GUI thread only (the thread that opens and closes editor windows).

#include <X11/Xlib.h>

namespace window {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to handle everything sent so far, then reports whether any request on
    // this display failed since the last call, and forgets it.
    bool sync_and_take_error();

private:
    Display* display_;
};

} // namespace window
