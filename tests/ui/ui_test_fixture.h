#pragma once
// Headless ImGui harness for widget and panel tests: one themed context, no window and no GL.
// Each frame() runs NewFrame → one full-display window holding the caller's body → Render, with
// the input set through the helpers before it. Keys use ImGui's key enum as their own native
// index, so key_down(ImGuiKey_UpArrow) is all a test needs.

#include <imgui.h>

#include "ui/imgui_access.h"
#include "ui/theme.h"

#include <algorithm>
#include <utility>

namespace ui::test {

// An axis-aligned box in screen points, grown to hold what it is given.
struct Box {
    ImVec2 Min;
    ImVec2 Max;
    Box(ImVec2 min, ImVec2 max) : Min(min), Max(max) {}
    void Add(ImVec2 p) {
        Min = ImVec2(std::min(Min.x, p.x), std::min(Min.y, p.y));
        Max = ImVec2(std::max(Max.x, p.x), std::max(Max.y, p.y));
    }
    void Add(const Box& other) {
        Add(other.Min);
        Add(other.Max);
    }
    ImVec2 GetCenter() const { return ImVec2(0.5f * (Min.x + Max.x), 0.5f * (Min.y + Max.y)); }
    float GetWidth() const { return Max.x - Min.x; }
    float GetHeight() const { return Max.y - Min.y; }
};

class UiFixture {
public:
    static constexpr float frame_seconds = 1.0f / 60.0f;

    explicit UiFixture(ImVec2 display_size = ImVec2(980.0f, 660.0f), float pixels_per_point = 1.0f)
        : display_size_(display_size) {
        previous_ = ImGui::GetCurrentContext();
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        IMGUI_CHECKVERSION();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = display_size;
        io.DeltaTime = frame_seconds;
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
        ui::apply_theme(context_, pixels_per_point);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height); // what a renderer would upload
    }

    ~UiFixture() {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_ == context_ ? nullptr : previous_);
    }

    UiFixture(const UiFixture&) = delete;
    UiFixture& operator=(const UiFixture&) = delete;

    ImGuiContext* context() const { return context_; }
    ImGuiIO& io() const { return ImGui::GetIO(); }

    // Input for the next frame.
    void move_mouse(ImVec2 position) { io().MousePos = position; }
    void mouse_down(bool down) { io().MouseDown[ImGuiMouseButton_Left] = down; }
    void shift(bool held) { io().KeyShift = held; }
    void key_down(ImGuiKey key, bool down) { io().KeysDown[io().KeyMap[key]] = down; }

    // One frame: `body` runs inside a borderless window covering the display.
    template <typename Body>
    void frame(Body&& body) {
        ImGui::SetCurrentContext(context_);
        io().DeltaTime = frame_seconds;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(display_size_);
        ImGui::Begin(window_name, nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        std::forward<Body>(body)();
        ImGui::End();
        ImGui::Render();
    }

    // A key pressed for one frame and released in the next.
    template <typename Body>
    void tap_key(ImGuiKey key, Body&& body) {
        key_down(key, true);
        frame(body);
        key_down(key, false);
        frame(body);
    }

    // Frames with unchanged input for at least `seconds`.
    template <typename Body>
    void wait(float seconds, Body&& body) {
        for (float t = 0.0f; t < seconds; t += frame_seconds) frame(body);
    }

    // Press at `from`, move to `to` in `steps` equal frames, release there. Starts after ImGui's
    // double-click time, so a drag right after another press is never a double-click.
    template <typename Body>
    void drag(ImVec2 from, ImVec2 to, int steps, Body&& body) {
        move_mouse(from);
        wait(io().MouseDoubleClickTime, body);
        mouse_down(true);
        frame(body);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            move_mouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
            frame(body);
        }
        mouse_down(false);
        frame(body);
    }

    // A primary click at `at`: the pointer arrives in one frame, presses in the next and releases
    // in the one after (ImGui only lets a press land on an item it already knows is hovered).
    template <typename Body>
    void click(ImVec2 at, Body&& body) {
        move_mouse(at);
        frame(body);
        mouse_down(true);
        frame(body);
        mouse_down(false);
        frame(body);
    }

    // The draw list of the fixture's window; it holds the last frame until the next one starts.
    const ImDrawList& window_draw_list() const {
        const ImDrawList* painter = ui::window_draw_list(window_name);
        IM_ASSERT(painter != nullptr && "run a frame first");
        return *painter;
    }

private:
    static constexpr const char* window_name = "editor";
    ImVec2 display_size_;
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* context_ = nullptr;
};

} // namespace ui::test
