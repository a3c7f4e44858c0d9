// A frame that draws exactly what is on screen is not drawn again; any change in what ImGui hands
// the renderer is, and so is the first frame after the window lost its content.

#include "window/shown_frame.h"

#include <gtest/gtest.h>

#include <imgui.h>

namespace window {
namespace {

// One ImGui frame of a headless context: a button at `at` and a text, as the editor's frames
// would hand them to the renderer.
class Frames {
public:
    Frames() : context_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400.0f, 300.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~Frames() { ImGui::DestroyContext(context_); }
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;

    const ImDrawData& frame(ImVec2 pointer, const char* text = "level") {
        ImGui::GetIO().MousePos = pointer;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(20.0f, 20.0f));
        ImGui::Button("button", ImVec2(100.0f, 40.0f));
        ImGui::TextUnformatted(text);
        ImGui::End();
        ImGui::Render();
        return *ImGui::GetDrawData();
    }

private:
    ImGuiContext* context_;
};

TEST(ShownFrame, SkipsOnlyFramesThatDrawTheSame) {
    Frames frames;
    ShownFrame shown;
    const ImVec2 empty(300.0f, 200.0f);
    EXPECT_FALSE(shown.same_as_shown(frames.frame(empty))) << "the first frame is drawn";
    EXPECT_TRUE(shown.same_as_shown(frames.frame(empty)));
    EXPECT_TRUE(shown.same_as_shown(frames.frame(ImVec2(310.0f, 220.0f)))) << "moved over empty space";
    EXPECT_FALSE(shown.same_as_shown(frames.frame(ImVec2(50.0f, 40.0f)))) << "onto the button: hover colour";
    EXPECT_TRUE(shown.same_as_shown(frames.frame(ImVec2(60.0f, 45.0f)))) << "still on it";
    EXPECT_FALSE(shown.same_as_shown(frames.frame(empty))) << "off it again";
    EXPECT_FALSE(shown.same_as_shown(frames.frame(empty, "louder"))) << "other content";
    shown.forget();
    EXPECT_FALSE(shown.same_as_shown(frames.frame(empty, "louder"))) << "after the window lost it";
    EXPECT_TRUE(shown.same_as_shown(frames.frame(empty, "louder")));
}

} // namespace
} // namespace window
