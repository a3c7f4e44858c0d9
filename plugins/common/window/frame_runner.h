#pragma once
// One editor window's ImGui context and the order of every frame, independent of the OS:
//   1. take the pending size request, ask the host for it in pixels; only when the host agrees,
//      resize the surface and store the size (a refused request is dropped);
//   2. new ImGui frame over the whole window;
//   3. the full-window panel with the caller's frame callback inside, then the corner handle,
//      whose drag writes the next pending request;
//   4. render with the OpenGL 3 backend and present, unless the frame draws exactly what is on
//      screen already (shown_frame.h): then nothing is rendered and the screen keeps the last one.
// The platform shell owns the native window and GL context and feeds input into io().
//
// GUI thread only. The shell makes the window's GL context current around create(), every
// draw_frame() and the destructor; the runner makes its ImGui context current itself and restores
// the previous one, so hosts or other instances using ImGui are left as they were.

#include <chrono>
#include <functional>
#include <memory>

#include "window/editor_window.h"
#include "window/shown_frame.h"

namespace window {

// What the frame needs of the native window.
class Surface {
public:
    virtual ~Surface() = default;
    // Gives the native window and its framebuffer the new size in pixels.
    virtual void resize_pixels(clapfw::WindowSize pixels) = 0;
    // Shows the frame just rendered (swap buffers).
    virtual void present() = 0;
};

// Asks the host to make the editor `pixels` large; true when it agreed.
using HostResize = std::function<bool(clapfw::WindowSize pixels)>;

HostResize host_resize_of(const HostServices& host);

class FrameRunner {
public:
    // Creates the ImGui context for a window of `points` at `scale` pixels per point, runs the
    // build callback and initialises the OpenGL 3 renderer with `glsl_version` (e.g. "#version
    // 150"). Null when the renderer cannot start (OpenGL below 3.0).
    static std::unique_ptr<FrameRunner> create(EditorCallbacks callbacks, clapfw::EditorWindowState& state,
                                               HostResize host_resize, clapfw::WindowSize points, double scale,
                                               const char* glsl_version);
    ~FrameRunner();
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    // The context input goes to. Input set between frames is seen by the next one.
    ImGuiContext* context() const { return context_; }
    ImGuiIO& io() const;

    double scale() const { return scale_; }
    clapfw::WindowSize size_points() const { return points_; }
    clapfw::WindowSize size_pixels() const;

    // One frame in the order above; true when it was rendered and presented.
    bool draw_frame(Surface& surface);
    // The window lost what it showed (exposed, painted over): the next frame is presented even
    // if it draws the same.
    void show_next_frame() { shown_.forget(); }

    // Between frames: whether the next frame has work: a size request to carry out, or content
    // that would draw differently now (EditorCallbacks::needs_frame).
    // A resize also asks for frames on the next few ticks: some GL drivers take a window's new
    // size only a frame or two later (later still on a loaded machine), and a window made smaller
    // gets no expose event to bring them.
    bool content_changed() {
        if (ticks_after_resize_ > 0) {
            --ticks_after_resize_;
            shown_.forget();
            return true;
        }
        return state_.has_request() || !callbacks_.needs_frame || callbacks_.needs_frame();
    }
    // A key or pointer button is down, or the last frame was typing text: ImGui's timers run.
    bool input_held() const;
    // The pointer shape the last frame asked for.
    ImGuiMouseCursor mouse_cursor() const;

private:
    FrameRunner(EditorCallbacks callbacks, clapfw::EditorWindowState& state, HostResize host_resize,
                clapfw::WindowSize points, double scale);
    void apply_pending_request(Surface& surface);

    EditorCallbacks callbacks_;
    clapfw::EditorWindowState& state_;
    HostResize host_resize_;
    clapfw::WindowSize points_;
    double scale_;
    ImGuiContext* context_ = nullptr;
    bool renderer_ready_ = false;
    clapfw::WindowSize last_handle_request_{};
    int ticks_after_resize_ = 0;
    std::chrono::steady_clock::time_point last_frame_{};
    ShownFrame shown_;
};

// Makes an ImGui context current for a scope and restores the previous one.
class ScopedImGuiContext {
public:
    explicit ScopedImGuiContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ScopedImGuiContext() { ImGui::SetCurrentContext(previous_); }
    ScopedImGuiContext(const ScopedImGuiContext&) = delete;
    ScopedImGuiContext& operator=(const ScopedImGuiContext&) = delete;

private:
    ImGuiContext* previous_;
};

} // namespace window
