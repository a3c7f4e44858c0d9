#pragma once
// The plug-in editor's native window: an embedded child of the host's window with an OpenGL
// context that runs Dear ImGui frames. One platform source per OS implements it (x11_window.cpp
// on Linux; win32_window.cpp on Windows); the frame itself is platform-neutral (frame_runner.h).
//
// Threads: everything here runs on the host's GUI (main) thread: open, the host's timer and fd
// callbacks, every frame and the destructor. The window starts no thread of its own.
//
// Units: ImGui works in points. The window is `scale` pixels per point; io.DisplaySize is the size
// in points and io.DisplayFramebufferScale is (scale, scale), so the renderer draws at full pixel
// density while layout, input and the persisted size stay in points. The build callback gets the
// same scale so it can rasterise fonts at that density.

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "abi/gui.h"
#include "abi/plugin.h"
#include "abi/state.h"
#include "framework/editor_window_state.h"

namespace window {

// Host timer period: how often the window looks for something new to draw (frame_pacer.h).
// Input may bring a frame sooner.
inline constexpr uint32_t frame_period_ms = 30;

// The corner handle never requests less than this, in points.
inline constexpr clapfw::WindowSize min_handle_request_points{900, 620};

// The host services a window uses; any may be missing. Without timer and fd support a Linux
// window cannot run (open fails); without gui.request_resize every resize request is dropped.
struct HostServices {
    const clap::Host* host = nullptr;
    const clap::HostGui* gui = nullptr;
    const clap::HostTimerSupport* timer_support = nullptr;
    const clap::HostPosixFdSupport* posix_fd_support = nullptr;
    const clap::HostState* state = nullptr; // told when a resize changes the saved size
};

struct EditorCallbacks {
    // Once per window, before its first frame, with the window's fresh ImGui context current:
    // install fonts and style. `pixels_per_point` is the window's scale. Matches
    // ui::apply_theme.
    std::function<void(ImGuiContext* context, float pixels_per_point)> build;

    // Every frame, with `context` current and inside the window's full-window panel: an ImGui
    // window with no padding, border, title or scroll bar whose content area is the whole window,
    // top-left at (0, 0). Draw into it; do not open another top-level panel. The corner resize
    // handle is submitted after the callback returns.
    std::function<void(ImGuiContext* context)> frame;

    // On every timer tick between frames: true when the next frame would show something the last
    // one did not (new data, changed values). Without it every tick draws.
    std::function<bool()> needs_frame;
};

class EditorWindow {
public:
    // Opens the window as a child of `parent`, `physical` pixels large (the stored size of `state`
    // times `scale`), registers the host timer and the display connection's descriptor, creates
    // the ImGui context, runs `callbacks.build` and draws the first frame. Null, with nothing
    // left behind, when the parent's API is not this platform's, the window or GL context cannot
    // be made, or the host refuses the timer or descriptor. `state` and the host must outlive the
    // window.
    static std::unique_ptr<EditorWindow> open(const clap::Window& parent, clapfw::WindowSize physical, double scale,
                                              clapfw::EditorWindowState& state, const HostServices& host,
                                              EditorCallbacks callbacks);

    // Closes: unregisters the timer and descriptor, destroys the ImGui context, the GL context
    // and the window.
    virtual ~EditorWindow() = default;

    // The host's timer and descriptor callbacks (Linux); ids and descriptors that are not this
    // window's are ignored, so every open window of a module can be handed every call.
    virtual void on_timer(clap::Id timer_id) = 0;
    virtual void on_fd(int fd, uint32_t flags) = 0;

protected:
    EditorWindow() = default;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;
};

} // namespace window
