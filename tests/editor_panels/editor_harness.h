#pragma once
// The editor's per-frame function under the headless ImGui fixture, with the parameters, the
// bridge and a setter that records every gesture step. Recorded values are also handed to the
// parameters before the next frame, as the host's hand-over at the end of a block would.
// The fixture's window gets the real panel's zero padding, so positions match the editor window.

#include <gtest/gtest.h>

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/param_setter.h"
#include "model/editor_bridge.h"
#include "model/plugin_params.h"
#include "ui/fonts.h"
#include "ui_test_fixture.h"
#include "update_editor.h"

namespace stavel::test {

enum class Step { Begin, Set, End };

struct Call {
    Step step;
    uint32_t param;
    float normalized; // Set only
    int frame;        // frame in which the editor made the call
};

inline bool operator==(const Call& a, const Call& b) {
    return a.step == b.step && a.param == b.param && a.normalized == b.normalized && a.frame == b.frame;
}

std::ostream& operator<<(std::ostream& out, const Call& call);

class RecordingSetter final : public clapfw::ParamSetter {
public:
    explicit RecordingSetter(stavel::PluginParams& params) : params_(params) {}
    void begin(uint32_t index) override { calls.push_back({Step::Begin, index, 0.0f, frame}); }
    void set(uint32_t index, float normalized) override {
        calls.push_back({Step::Set, index, normalized, frame});
        params_.set().at(index).set_normalized(normalized);
    }
    void end(uint32_t index) override { calls.push_back({Step::End, index, 0.0f, frame}); }

    std::vector<Call> calls;
    int frame = 0;

private:
    stavel::PluginParams& params_;
};

// One editor window's worth of ImGui; the editor state lives outside, so a test can close and
// reopen the window around the same state.
class EditorHarness {
public:
    EditorHarness(stavel::PluginParams& params, stavel::EditorBridge& bridge, stavel::EditorState& state,
                  ImVec2 size = ImVec2(980.0f, 660.0f));

    // One editor frame with the input as set.
    void frame();
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // Input, as the fixture has it; each gesture helper runs its own frames.
    ui::test::UiFixture& ui() { return ui_; }
    void click(ImVec2 at);
    void hover(ImVec2 at);
    // Rests at `from` past the double-click time, presses, moves to `to` in `steps` equal
    // frames and releases there in one more frame.
    void drag(ImVec2 from, ImVec2 to, int steps);

    RecordingSetter& setter() { return setter_; }
    const std::vector<Call>& calls() const { return setter_.calls; }
    int frame_count() const { return setter_.frame; }

    // The editor window's draw list after the last frame.
    const ImDrawList& draw_list() const { return ui_.window_draw_list(); }

    // Where `text` was painted in the last frame in `family` at `size_pt`: the box of its glyphs.
    std::optional<ui::test::Box> find_text(const char* text, float size_pt,
                                           ui::FontFamily family = ui::FontFamily::Proportional) const;
    // The colour `text` was painted in, if it was.
    std::optional<ImU32> text_colour(const char* text, float size_pt,
                                     ui::FontFamily family = ui::FontFamily::Proportional) const;
    // The centre of find_text, failing the test when the text is not on screen.
    ImVec2 centre_of(const char* text, float size_pt, ui::FontFamily family = ui::FontFamily::Proportional) const;

    // Farthest extent of everything laid out in the last frame, in points.
    ImVec2 content_max() const;

private:
    // The vertices of `text`'s glyphs in the window's draw list: four a glyph.
    struct TextSpan {
        int first;
        int count;
    };
    std::optional<TextSpan> find_text_span(const char* text, float size_pt, ui::FontFamily family) const;

    stavel::PluginParams& params_;
    stavel::EditorBridge& bridge_;
    stavel::EditorState& state_;
    ui::test::UiFixture ui_;
    RecordingSetter setter_;
    ImVec2 content_max_{};
};

// Index of a parameter as the setter sees it.
inline uint32_t index_of(stavel::ParamIndex param) { return static_cast<uint32_t>(param); }

} // namespace stavel::test
