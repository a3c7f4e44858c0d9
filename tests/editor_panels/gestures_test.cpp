// Edits made with the pointer reach the host as the gestures a host expects: one gesture over a
// whole knob drag, complete gestures for buttons, nothing for a pointer at rest.

#include "editor_harness.h"

#include "controls_card.h"
#include "header_controls.h"
#include "layout.h"
#include "ui/fonts.h"

namespace stavel::test {
namespace {

using stavel::param_amount;
using stavel::param_bypass;
using stavel::param_grid;
using stavel::param_segment;

constexpr float knob_label_pt = 12.0f;
constexpr float button_pt = stavel::button_text_size_pt;

class Gestures : public ::testing::Test {
protected:
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    EditorHarness editor{params, bridge, state};

    void SetUp() override { editor.frame(); }

    // About the centre of a knob: half a knob above its label's glyphs, plus the few points
    // between the knob and its label.
    ImVec2 knob_centre(const char* label) const {
        const std::optional<ui::test::Box> box = editor.find_text(label, knob_label_pt);
        EXPECT_TRUE(box.has_value()) << label;
        if (!box) return {};
        return ImVec2(box->GetCenter().x, box->Min.y - 6.0f - 0.5f * stavel::knob_size_pt);
    }

    std::vector<Call> calls_for(uint32_t param) const {
        std::vector<Call> out;
        for (const Call& call : editor.calls())
            if (call.param == param) out.push_back(call);
        return out;
    }

    std::vector<Call> complete_gesture(stavel::ParamIndex param, float normalized, int frame) const {
        return {{Step::Begin, index_of(param), 0.0f, frame},
                {Step::Set, index_of(param), normalized, frame},
                {Step::End, index_of(param), 0.0f, frame}};
    }
};

// Dragging Amount from 100 down to 60 over twenty frames: one begin, a value in each frame the
// knob moved, one end in the first frame without a held button.
TEST_F(Gestures, AmountDragIsOneGestureSpanningTheDrag) {
    const ImVec2 from = knob_centre("Amount");
    const int before = editor.frame_count();
    editor.drag(from, ImVec2(from.x, from.y + 72.0f), 20);
    const std::vector<Call>& calls = editor.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().step, Step::Begin);
    EXPECT_EQ(calls.back().step, Step::End);
    EXPECT_EQ(calls_for(index_of(param_amount)).size(), calls.size()) << "only Amount is touched";
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.step == Step::Begin; }), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.step == Step::End; }), 1);

    // One set per moving frame, in consecutive frames, each lower (ImGui moves the pointer in
    // whole points, so the steps are 3 or 4 points: 1.67 or 2.22 %).
    std::vector<Call> sets;
    for (const Call& call : calls)
        if (call.step == Step::Set) sets.push_back(call);
    ASSERT_EQ(sets.size(), 20u);
    for (std::size_t i = 1; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].frame, sets[i - 1].frame + 1) << i;
        EXPECT_LT(sets[i].normalized, sets[i - 1].normalized) << i;
    }
    EXPECT_NEAR(sets.back().normalized, 0.6f, 1e-4f);
    EXPECT_EQ(calls.front().frame, sets.front().frame) << "begun with the first value";
    EXPECT_EQ(calls.back().frame, sets.back().frame + 1) << "ended in the release frame";
    EXPECT_EQ(calls.back().frame, editor.frame_count());
    EXPECT_GT(calls.front().frame, before);
    EXPECT_NEAR(params[param_amount].value(), 60.0f, 1e-3f);
    EXPECT_FALSE(state.gesture_open[1]);
}

// Without a held button a knob change is a whole gesture in one frame: a keyboard step on the
// focused knob. A double-click resets on the second press (ImGui reports double-clicks on the
// press), so its gesture begins there and ends with the release in the next frame.
TEST_F(Gestures, KeyStepAndResetAreCompleteGesturesInOneFrame) {
    const ImVec2 range_knob = knob_centre("Range");
    editor.click(range_knob); // focuses it; a click without movement changes nothing
    EXPECT_TRUE(editor.calls().empty());

    editor.ui().key_down(ImGuiKey_UpArrow, true);
    editor.frame();
    const int step_frame = editor.frame_count();
    editor.ui().key_down(ImGuiKey_UpArrow, false);
    editor.frames(40); // past the double-click time
    EXPECT_EQ(editor.calls(), complete_gesture(stavel::param_range, 13.0f / 24.0f, step_frame));

    editor.click(range_knob);
    editor.click(range_knob); // the second press is a double-click: back to 12 dB
    ASSERT_EQ(editor.calls().size(), 6u);
    const std::vector<Call> reset(editor.calls().begin() + 3, editor.calls().end());
    EXPECT_EQ(reset[0].step, Step::Begin);
    EXPECT_EQ(reset[1].normalized, 0.5f);
    EXPECT_EQ(reset[2].step, Step::End);
    EXPECT_EQ(reset[1].frame, reset[0].frame);
    EXPECT_EQ(reset[2].frame, reset[0].frame + 1);
    EXPECT_FLOAT_EQ(params[stavel::param_range].value(), 12.0f);
}

// A gesture still open when the window closes stays open in the editor state; the first frame of
// the next window without a held button ends it.
TEST_F(Gestures, GestureOpenAtCloseEndsAfterReopening) {
    {
        EditorHarness window(params, bridge, state);
        window.frame();
        const ImVec2 from = window.centre_of("Gate", knob_label_pt);
        const ImVec2 knob(from.x, from.y - 6.0f - 0.5f * stavel::knob_size_pt);
        window.ui().move_mouse(knob);
        window.frame();
        window.ui().mouse_down(true);
        window.frame();
        window.ui().move_mouse(ImVec2(knob.x, knob.y - 20.0f));
        window.frame();
        ASSERT_EQ(window.calls().size(), 2u) << "begin and one value";
        EXPECT_TRUE(state.gesture_open[4]);
    } // closed with the button held

    EditorHarness reopened(params, bridge, state);
    reopened.frame();
    EXPECT_EQ(reopened.calls(), (std::vector<Call>{{Step::End, index_of(stavel::param_gate), 0.0f, 1}}));
    EXPECT_FALSE(state.gesture_open[4]);
}

TEST_F(Gestures, PointerHeldStillOnAKnobBeginsNothing) {
    editor.ui().move_mouse(knob_centre("Amount"));
    editor.frames(40); // past the double-click time
    editor.ui().mouse_down(true);
    editor.frames(30);
    EXPECT_TRUE(state.pointer_down);
    editor.ui().mouse_down(false);
    editor.frames(2);
    EXPECT_TRUE(editor.calls().empty());
    EXPECT_EQ(state.gesture_open, (std::array<bool, stavel::knob_count>{}));
}

// The wheel bursts' clock, moved by hand.
double wheel_now_s = 100.0;
double wheel_clock() { return wheel_now_s; }

std::vector<Step> steps_of(const std::vector<Call>& calls) {
    std::vector<Step> steps;
    for (const Call& call : calls) steps.push_back(call.step);
    return steps;
}

// Three wheel notches on Measure from, 0.1 s apart, are one gesture of 5 Hz steps: a begin and a
// value per notch. It stays open while the pointer rests; once the pause has passed the timer's
// check asks for a frame, and that frame ends it.
TEST_F(Gestures, WheelBurstIsOneGestureEndedAfterThePause) {
    state.clock = wheel_clock;
    editor.hover(knob_centre("Measure from"));
    for (int i = 0; i < 3; ++i) {
        editor.ui().io().MouseWheel = 1.0f;
        editor.frame();
        wheel_now_s += 0.1;
    }
    EXPECT_FLOAT_EQ(params[stavel::param_from].value(), 35.0f);
    editor.frames(5);
    const uint32_t from = index_of(stavel::param_from);
    EXPECT_EQ(steps_of(calls_for(from)), (std::vector<Step>{Step::Begin, Step::Set, Step::Set, Step::Set}));
    EXPECT_FALSE(stavel::editor_needs_frame(state, params, bridge)) << "the pause has not passed";

    wheel_now_s += stavel::wheel_burst_pause_s;
    EXPECT_TRUE(stavel::editor_needs_frame(state, params, bridge));
    editor.frame();
    ASSERT_EQ(calls_for(from).size(), 5u);
    EXPECT_EQ(calls_for(from).back(), (Call{Step::End, from, 0.0f, editor.frame_count()}));
    EXPECT_FALSE(stavel::editor_needs_frame(state, params, bridge));
    EXPECT_EQ(state.gesture_open, (std::array<bool, stavel::knob_count>{}));
}

// Turning the wheel on another knob ends the first knob's gesture in that frame; a notch on a
// value field counts as one on its knob.
TEST_F(Gestures, WheelOnAnotherKnobEndsTheFirstGesture) {
    state.clock = wheel_clock;
    editor.hover(knob_centre("Gate"));
    editor.ui().io().MouseWheel = -1.0f;
    editor.frame();
    editor.hover(editor.centre_of("0.0 dB", ui::body_text_size_pt)); // Output's field
    editor.ui().io().MouseWheel = 1.0f;
    editor.frame();
    const int frame = editor.frame_count();
    EXPECT_EQ(params[stavel::param_gate].value(), -49.0f);
    EXPECT_EQ(params[stavel::param_output].value(), 0.5f);
    const std::vector<Call> gate = calls_for(index_of(stavel::param_gate));
    ASSERT_EQ(steps_of(gate), (std::vector<Step>{Step::Begin, Step::Set, Step::End}));
    EXPECT_EQ(gate.back().frame, frame);
    EXPECT_EQ(steps_of(calls_for(index_of(stavel::param_output))), (std::vector<Step>{Step::Begin, Step::Set}));
    EXPECT_TRUE(state.gesture_open[5]);
}

// A grid button is a complete gesture in the click's frame: "1/8" is index 3 of 5 variants.
TEST_F(Gestures, ClickOnOneEighthSendsThreeQuarters) {
    ASSERT_EQ(params[param_grid].index(), 2) << "1/4 to begin with";
    editor.click(editor.centre_of("1/8", button_pt));
    EXPECT_EQ(editor.calls(), complete_gesture(param_grid, 0.75f, editor.frame_count()));
    EXPECT_EQ(params[param_grid].index(), 3);
}

// GRID in notes mode: "Parts from" goes out in that frame; the header's NOTES FROM group was
// already drawn in that frame and goes from the next one, while the controls card and the status
// line, drawn after the click, show grid mode at once.
TEST_F(Gestures, ClickOnGridSwitchesModeFromTheCardsDownInTheSameFrame) {
    params[param_segment].set_normalized(0.0f); // notes
    editor.frame();
    ASSERT_TRUE(editor.find_text("NOTES FROM", 11.0f));
    ASSERT_FALSE(editor.find_text("ONE PART EVERY", 11.0f));

    const ImVec2 grid = editor.centre_of("GRID", button_pt);
    editor.ui().move_mouse(grid);
    editor.frame();
    editor.ui().mouse_down(true);
    editor.frame();
    editor.ui().mouse_down(false);
    editor.frame(); // the click lands here
    EXPECT_EQ(editor.calls(), complete_gesture(param_segment, 1.0f, editor.frame_count()));
    EXPECT_TRUE(editor.find_text("NOTES FROM", 11.0f)) << "drawn before the click in this frame";
    EXPECT_TRUE(editor.find_text("ONE PART EVERY", 11.0f));
    EXPECT_TRUE(editor.find_text("0 ms lookahead \xC2\xB7 grid at 120.0 BPM, free running", 12.0f));

    editor.frame();
    EXPECT_FALSE(editor.find_text("NOTES FROM", 11.0f));
    EXPECT_TRUE(editor.find_text("ONE PART EVERY", 11.0f));
    EXPECT_EQ(editor.calls().size(), 3u);
}

TEST_F(Gestures, BypassTwiceIsTwoCompleteGesturesOnThenOff) {
    const ImVec2 bypass = editor.centre_of("BYPASS", button_pt);
    editor.click(bypass);
    const int first = editor.frame_count();
    EXPECT_TRUE(params[param_bypass].on());
    editor.ui().move_mouse(ImVec2(560.0f, 18.0f));
    editor.frames(40);
    editor.click(bypass);
    std::vector<Call> expected = complete_gesture(param_bypass, 1.0f, first);
    const std::vector<Call> off = complete_gesture(param_bypass, 0.0f, editor.frame_count());
    expected.insert(expected.end(), off.begin(), off.end());
    EXPECT_EQ(editor.calls(), expected);
    EXPECT_FALSE(params[param_bypass].on());
}

// Resting on BYPASS shows its help as a tooltip after a short hover, and leaves the hint line
// alone; passing over it shows nothing.
TEST_F(Gestures, BypassHelpIsADelayedTooltip) {
    const auto tooltip_shown = [] { return ui::window_shown("##Tooltip_00"); };
    editor.hover(editor.centre_of("BYPASS", button_pt));
    editor.frames(3);
    EXPECT_FALSE(tooltip_shown()) << "passing over";
    editor.frames(static_cast<int>(stavel::bypass_tooltip_delay_s * 60.0f));
    EXPECT_TRUE(tooltip_shown());
    EXPECT_STREQ(state.hint, stavel::intro_text);
    EXPECT_TRUE(editor.calls().empty());
}

struct HintCase {
    const char* name;
    const char* target_text; // what the pointer goes to
    float text_pt;
    bool is_knob_label;
    const char* hint;
};

void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

class Hints : public Gestures, public ::testing::WithParamInterface<HintCase> {};

// The hint line shows the help of the control under the pointer in the same frame, and the
// intro text again as soon as the pointer is over nothing with help.
TEST_P(Hints, HintLineFollowsThePointer) {
    const HintCase& c = GetParam();
    const ImVec2 at = c.is_knob_label ? knob_centre(c.target_text) : editor.centre_of(c.target_text, c.text_pt);
    editor.hover(at);
    EXPECT_STREQ(state.hint, c.hint);
    EXPECT_TRUE(editor.find_text(c.hint, ui::body_text_size_pt)) << "the hint line shows it";

    editor.hover(ImVec2(560.0f, 18.0f));
    EXPECT_STREQ(state.hint, stavel::intro_text);
    EXPECT_TRUE(editor.find_text(stavel::intro_text, ui::body_text_size_pt));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Hints,
    ::testing::Values(
        HintCase{"Target", "Target", knob_label_pt, true, "Loudness every part lands at, over its first 100 ms."},
        HintCase{"Amount", "Amount", knob_label_pt, true,
                 "Share of the correction. 50 % halves the differences between parts."},
        HintCase{"MeasureFrom", "Measure from", knob_label_pt, true,
                 "The measurement hears only what is above this. Set it to Harrow's Split when Harrow makes the sub; "
                 "the gain still applies to the whole signal."},
        HintCase{"Output", "Output", knob_label_pt, true, "Output trim."},
        HintCase{"GridButton", "1/16", button_pt, false, stavel::grid_help_text},
        HintCase{"Learn", "LEARN", button_pt, false,
                 "Takes the loudness of the next part over the gate as the target. Press it just before the "
                 "switch-up that sits right in the mix."}),
    [](const ::testing::TestParamInfo<HintCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace stavel::test
