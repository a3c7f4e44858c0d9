#include "window/frame_runner.h"

#include <backends/imgui_impl_opengl3.h>

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

#include "framework/gui_sizes.h"
#include "ui/imgui_access.h"
#include "window/resize_handle.h"

namespace window {

namespace {

// A frame's time step: ImGui needs a positive one; after a pause (window hidden, host busy) it
// gets at most a quarter second so animations and key repeats do not jump.
float delta_seconds(std::chrono::steady_clock::time_point last, std::chrono::steady_clock::time_point now) {
    // A zero time point means no frame has run yet, so the step is one timer period: 30 ms gives
    // 0.03 s.
    if (last == std::chrono::steady_clock::time_point{}) return float(frame_period_ms) * 0.001f;
    const float seconds = std::chrono::duration<float>(now - last).count();
    return seconds < 1.0e-4f ? 1.0e-4f : seconds > 0.25f ? 0.25f : seconds;
}

// No background of its own: the frame starts with a clear in the panel's colour, and filling the
// whole window once more costs a software renderer as much as the clear.
constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground;

} // namespace

HostResize host_resize_of(const HostServices& host) {
    // Captures the struct by copy, so the callable may outlive the caller's HostServices, but the
    // host objects it points to must still exist.
    return [host](clapfw::WindowSize pixels) {
        const bool agreed =
            host.gui && host.gui->request_resize && host.gui->request_resize(host.host, pixels.width, pixels.height);
        // The size is saved with the project: a granted resize makes the project's state dirty.
        if (agreed && host.state && host.state->mark_dirty) host.state->mark_dirty(host.host);
        return agreed;
    };
}

std::unique_ptr<FrameRunner> FrameRunner::create(EditorCallbacks callbacks, clapfw::EditorWindowState& state,
                                                 HostResize host_resize, clapfw::WindowSize points, double scale,
                                                 const char* glsl_version) {
    // Owned before the backend starts: on failure the destructor frees the context and, with
    // renderer_ready_ false, skips the backend shutdown. The window's GL context must be current
    // here.
    std::unique_ptr<FrameRunner> runner(
        new FrameRunner(std::move(callbacks), state, std::move(host_resize), points, scale));
    const ScopedImGuiContext current(runner->context_);
    // Creates no GL objects yet: shaders and the font texture come with the first frame, after
    // the build callback has laid out the font atlas.
    runner->renderer_ready_ = ImGui_ImplOpenGL3_Init(glsl_version);
    if (!runner->renderer_ready_) return nullptr;
    return runner;
}

FrameRunner::FrameRunner(EditorCallbacks callbacks, clapfw::EditorWindowState& state, HostResize host_resize,
                         clapfw::WindowSize points, double scale)
    : callbacks_(std::move(callbacks)), state_(state), host_resize_(std::move(host_resize)), points_(points),
      scale_(scale) {
    // Read before CreateContext, which may make the new context current when there was none;
    // another ImGui user in the process gets its own context back at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    // The headers this was compiled with must match the ImGui library linked in.
    IMGUI_CHECKVERSION();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the plug-in keeps no files of its own
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard; // keyboard focus steps knobs and fields
    io.DisplaySize = ImVec2(float(points.width), float(points.height));
    io.DisplayFramebufferScale = ImVec2(float(scale), float(scale));
    if (callbacks_.build) callbacks_.build(context_, float(scale));
    ImGui::SetCurrentContext(previous);
}

FrameRunner::~FrameRunner() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    // Deletes GL objects, so the GL context must still be current, and needs the ImGui context
    // that holds the backend's data, so it comes before DestroyContext.
    if (renderer_ready_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
    // If this context was the current one, restoring it would leave ImGui with a dangling pointer.
    ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

ImGuiIO& FrameRunner::io() const {
    const ScopedImGuiContext current(context_);
    // The reference stays valid after the scope ends, because the ImGuiIO lives inside the
    // context.
    return ImGui::GetIO();
}

bool FrameRunner::input_held() const {
    const ImGuiIO& io = this->io();
    for (const bool down : io.MouseDown)
        if (down) return true;
    for (const bool down : io.KeysDown)
        if (down) return true;
    // ImGui updates this flag in NewFrame, so it reflects the last frame drawn.
    return io.WantTextInput;
}

ImGuiMouseCursor FrameRunner::mouse_cursor() const {
    const ScopedImGuiContext current(context_);
    return ImGui::GetMouseCursor();
}

clapfw::WindowSize FrameRunner::size_pixels() const { return clapfw::to_pixels(points_, scale_); }

void FrameRunner::apply_pending_request(Surface& surface) {
    const std::optional<clapfw::WindowSize> request = state_.take_request();
    if (!request) return;
    if (!host_resize_) return;
    state_.set_resizing_to(*request);
    const bool agreed = host_resize_(clapfw::to_pixels(*request, scale_));
    state_.set_resizing_to(std::nullopt);
    if (!agreed) return; // refused: dropped
    points_ = *request;
    surface.resize_pixels(size_pixels());
    shown_.forget();
    ticks_after_resize_ = 4;
    state_.set_size(points_);
}

bool FrameRunner::draw_frame(Surface& surface) {
    const ScopedImGuiContext current(context_);
    apply_pending_request(surface);

    ImGuiIO& io = ImGui::GetIO();
    const auto now = std::chrono::steady_clock::now();
    io.DeltaTime = delta_seconds(last_frame_, now);
    last_frame_ = now;
    io.DisplaySize = ImVec2(float(points_.width), float(points_.height));
    io.DisplayFramebufferScale = ImVec2(float(scale_), float(scale_));

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("##editor_panel", nullptr, panel_flags);
    ImGui::PopStyleVar(3);
    ui::refuse_default_focus();
    if (callbacks_.frame) callbacks_.frame(context_);
    const clapfw::WindowSize request = resize_handle(points_, min_handle_request_points, last_handle_request_);
    // Carried out in step 1 of the next frame.
    if (request.width != 0) state_.request_size(request);
    ImGui::End();

    ImGui::Render();
    if (shown_.same_as_shown(*ImGui::GetDrawData())) return false;
    const clapfw::WindowSize pixels = size_pixels();
    glViewport(0, 0, GLsizei(pixels.width), GLsizei(pixels.height));
    const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(fill.x, fill.y, fill.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    surface.present();
    return true;
}

} // namespace window
