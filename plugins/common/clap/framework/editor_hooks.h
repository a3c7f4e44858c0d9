#pragma once
// The plug-in's editor object as the framework's gui extension drives it. Created once per
// instance right after construction; lives until the instance is destroyed, whether or not a
// window is ever opened. Every call comes on the main thread.

#include <cstdint>

#include "abi/gui.h"
#include "framework/editor_window_state.h"

namespace clapfw {

class EditorHooks {
public:
    virtual ~EditorHooks() = default;

    virtual EditorWindowState& window_state() = 0;

    // Opens the editor window as a child of `parent`, `physical` pixels large. False when no
    // window or drawing context can be made.
    virtual bool open_window(const clap::Window& parent, WindowSize physical, double scale) = 0;
    virtual void close_window() = 0;

    // Host-driven event loop on Linux: a timer tick and readiness of a registered descriptor.
    virtual void on_timer(clap::Id) {}
    virtual void on_fd(int, uint32_t) {}

    // After a state load changed parameter values.
    virtual void parameters_changed() {}
};

} // namespace clapfw
