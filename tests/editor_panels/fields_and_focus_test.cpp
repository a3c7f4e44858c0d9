// What a user does with the keyboard and the numeric fields: a typed value is one edit, on Enter
// or when focus leaves; values land on the tenth the editor shows; host modulation never leaks
// into the base value; Tab reaches every control; the hint line prefers the pointer over focus.

#include "editor_harness.h"

#include "controls_card.h"
#include "layout.h"
#include "status_card.h"
#include "ui/value_field.h"

#include <algorithm>

namespace stavel::test {
namespace {

using stavel::param_amount;
using stavel::param_output;
using stavel::param_target;

constexpr float field_pt = ui::body_text_size_pt;
constexpr float knob_label_pt = 12.0f;
const ImVec2 empty_space(560.0f, 18.0f); // in the header, between its two groups

class FieldsAndFocus : public ::testing::Test {
protected:
    stavel::PluginParams params;
    stavel::EditorBridge bridge;
    stavel::EditorState state = stavel::create_editor_state();
    EditorHarness editor{params, bridge, state};

    void SetUp() override { editor.frame(); }

    ImVec2 knob_centre(const char* label) const {
        const ImVec2 text = editor.centre_of(label, knob_label_pt);
        return ImVec2(text.x, text.y - 6.0f - 0.5f * stavel::knob_size_pt);
    }

    void type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            editor.ui().io().AddInputCharacter(static_cast<unsigned>(*c));
            editor.frame();
        }
    }

    void press(ImGuiKey key) {
        editor.ui().key_down(key, true);
        editor.frame();
        editor.ui().key_down(key, false);
        editor.frame();
    }

    // Clicks a field by the value it shows and waits past the double-click time.
    void click_field(const char* shown) {
        editor.click(editor.centre_of(shown, field_pt));
        editor.frames(2);
    }

    std::vector<Call> complete_gesture(stavel::ParamIndex param, float normalized, int frame) const {
        return {{Step::Begin, index_of(param), 0.0f, frame},
                {Step::Set, index_of(param), normalized, frame},
                {Step::End, index_of(param), 0.0f, frame}};
    }
};

// A single click starts typing; the keystrokes send nothing; Enter sends the value once, on the
// shown resolution: the host reads back exactly −30 and "30 %", not −30.000002.
TEST_F(FieldsAndFocus, TypedValueIsOneGestureOnEnter) {
    click_field("-14.0 LUFS");
    type("-30");
    EXPECT_TRUE(editor.calls().empty()) << "nothing while typing";
    press(ImGuiKey_Enter);
    ASSERT_EQ(editor.calls().size(), 3u);
    EXPECT_EQ(editor.calls()[0].step, Step::Begin);
    EXPECT_EQ(editor.calls()[2].step, Step::End);
    EXPECT_EQ(params[param_target].value(), -30.0f);
    EXPECT_EQ(params[param_target].text_for(params[param_target].normalized()), "-30 LUFS");

    click_field("100.0 %");
    type("30");
    press(ImGuiKey_Enter);
    EXPECT_NEAR(params[param_amount].value(), 30.0f, 1e-5f);
    EXPECT_EQ(params[param_amount].text_for(params[param_amount].normalized()), "30 %");
}

struct TypingCase {
    const char* name;
    const char* typed;
    ImGuiKey finish; // ImGuiKey_COUNT: a click on empty space
    float output_after;
    bool sends;
};

void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.name; }

class Typing : public FieldsAndFocus, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, OutputField) {
    const TypingCase& c = GetParam();
    click_field("0.0 dB");
    type(c.typed);
    if (c.finish == ImGuiKey_COUNT) {
        editor.click(empty_space);
    } else {
        press(c.finish);
    }
    editor.frames(2);
    EXPECT_EQ(params[param_output].value(), c.output_after);
    const auto begins = std::count_if(editor.calls().begin(), editor.calls().end(),
                                      [](const Call& call) { return call.step == Step::Begin; });
    EXPECT_EQ(begins, c.sends ? 1 : 0);
    EXPECT_EQ(state.gesture_open, (std::array<bool, stavel::knob_count>{}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Typing,
                         ::testing::Values(TypingCase{"CommaIsADecimalPoint", "6,5", ImGuiKey_Enter, 6.5f, true},
                                           TypingCase{"EscapeKeepsTheValueAndSendsNothing", "-3", ImGuiKey_Escape, 0.0f,
                                                      false},
                                           TypingCase{"ClickElsewhereCommits", "-4.5", ImGuiKey_COUNT, -4.5f, true},
                                           TypingCase{"BeyondTheRangeIsClamped", "40", ImGuiKey_Enter, 12.0f, true},
                                           TypingCase{"NotANumberChangesNothing", "-", ImGuiKey_Enter, 0.0f, false}),
                         [](const ::testing::TestParamInfo<TypingCase>& test) { return std::string(test.param.name); });

TEST(TypedNumbers, ParseLikeAUserMeansThem) {
    EXPECT_EQ(ui::parse_typed_number("6,5", " dB"), 6.5f);
    EXPECT_EQ(ui::parse_typed_number(" -30 LUFS ", " LUFS"), -30.0f);
    EXPECT_EQ(ui::parse_typed_number("+2", " dB"), 2.0f);
    EXPECT_EQ(ui::parse_typed_number("12dB", " dB"), 12.0f);
    EXPECT_FALSE(ui::parse_typed_number("", " dB"));
    EXPECT_FALSE(ui::parse_typed_number("1.2.3", " dB"));
    EXPECT_FALSE(ui::parse_typed_number("abc", " dB"));
}

// Dragging a field sideways: 0.1 per point, and Shift makes it ten times finer, as on the knob.
TEST_F(FieldsAndFocus, ShiftMakesFieldDragsFiner) {
    const ImVec2 field = editor.centre_of("12.0 dB", field_pt); // Range
    editor.drag(field, ImVec2(field.x + 20.0f, field.y), 10);
    EXPECT_FLOAT_EQ(params[stavel::param_range].value(), 14.0f);

    const ImVec2 moved = editor.centre_of("14.0 dB", field_pt);
    editor.ui().shift(true);
    editor.drag(moved, ImVec2(moved.x + 20.0f, moved.y), 10);
    editor.ui().shift(false);
    EXPECT_FLOAT_EQ(params[stavel::param_range].value(), 14.2f);
}

// With +20 % of modulation on Amount at 50 %, the knob and field edit 50 %, not 70 %: a 10-point
// drag leaves the base at 55.6 %, and the modulated value still rides on top of it.
TEST_F(FieldsAndFocus, ModulationStaysOutOfTheBaseValue) {
    params[param_amount].set_normalized(0.5f);
    params[param_amount].set_modulation(0.2f);
    editor.frame();
    EXPECT_TRUE(editor.find_text("50.0 %", field_pt)) << "the field shows the base value";
    EXPECT_FLOAT_EQ(state.modulated[1], 70.0f);

    const ImVec2 knob = knob_centre("Amount");
    editor.drag(knob, ImVec2(knob.x, knob.y - 10.0f), 5);
    EXPECT_NEAR(params[param_amount].unmodulated_value(), 55.6f, 1e-4f);
    EXPECT_NEAR(params[param_amount].value(), 75.6f, 1e-3f);
}

// Fine steps add up to round numbers: ten Shift+Up presses on Target give exactly −13.
TEST_F(FieldsAndFocus, FineStepsLandOnTenths) {
    editor.click(knob_centre("Target"));
    editor.ui().shift(true);
    for (int i = 0; i < 10; ++i) press(ImGuiKey_UpArrow);
    editor.ui().shift(false);
    EXPECT_EQ(params[param_target].value(), -13.0f);
}

// Tab visits every control once in reading order and wraps: the header's buttons left to right,
// LEARN, then the six value fields left to right (a knob is reached through its field). Reaching a
// control neither presses nor changes it.
TEST_F(FieldsAndFocus, TabReachesEveryControlInReadingOrder) {
    params[stavel::param_segment].set_normalized(0.0f); // notes mode
    editor.frame();
    constexpr int header_buttons = 5; // NOTES, GRID, AUDIO, MIDI, BYPASS
    constexpr int controls = header_buttons + 1 + stavel::knob_count;
    std::vector<ui::ItemSlot> visited;
    bool learn_help_seen = false;
    for (int i = 0; i <= controls; ++i) {
        press(ImGuiKey_Tab);
        const std::optional<ui::ItemSlot> focus = ui::keyboard_focus_slot();
        ASSERT_TRUE(focus) << "Tab " << i;
        visited.push_back(*focus);
        learn_help_seen = learn_help_seen || state.hint == stavel::learn_help_text;
    }
    std::vector<ImGuiID> distinct;
    for (int i = 0; i < controls; ++i) distinct.push_back(visited[static_cast<std::size_t>(i)].id);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(controls));
    EXPECT_EQ(visited.back().id, visited.front().id) << "wraps to the first";
    EXPECT_TRUE(learn_help_seen);
    EXPECT_TRUE(editor.calls().empty());

    const auto left_to_right = [&](int first, int count) {
        for (int i = first + 1; i < first + count; ++i) {
            const ui::ItemSlot& before = visited[static_cast<std::size_t>(i - 1)];
            const ui::ItemSlot& after = visited[static_cast<std::size_t>(i)];
            EXPECT_GT(after.min.x, before.max.x) << "stop " << i;
            EXPECT_EQ(after.min.y + after.max.y, before.min.y + before.max.y) << "stop " << i << " on the same row";
        }
    };
    left_to_right(0, header_buttons);
    const int first_field = header_buttons + 1;
    left_to_right(first_field, stavel::knob_count);
    const std::optional<ui::test::Box> target_field = editor.find_text("-14.0 LUFS", field_pt);
    ASSERT_TRUE(target_field);
    EXPECT_LT(visited[first_field].min.y, target_field->Min.y) << "the first field is Target's";
    EXPECT_GT(visited[first_field].max.y, target_field->Max.y);
}

// Tab from a field being typed into commits it and starts typing into the next field, and what is
// typed there lands there; Shift+Tab goes back the same way. A digit typed on a focused knob
// starts typing into its field with that digit.
TEST_F(FieldsAndFocus, TabTypesFieldToFieldAndDigitsOnAKnobTypeIntoItsField) {
    click_field("-14.0 LUFS");
    type("-20");
    press(ImGuiKey_Tab);
    EXPECT_EQ(params[param_target].value(), -20.0f);
    EXPECT_TRUE(ui::typing_into_field()) << "Amount's field takes typing";
    type("40");
    editor.ui().shift(true);
    press(ImGuiKey_Tab);
    editor.ui().shift(false);
    EXPECT_NEAR(params[param_amount].value(), 40.0f, 1e-5f);
    type("-25");
    press(ImGuiKey_Enter);
    EXPECT_EQ(params[param_target].value(), -25.0f) << "Shift+Tab went back to Target's field";

    editor.click(knob_centre("Output"));
    ASSERT_FALSE(ui::typing_into_field());
    type("3");
    EXPECT_TRUE(ui::typing_into_field());
    type(".5");
    press(ImGuiKey_Enter);
    EXPECT_EQ(params[param_output].value(), 3.5f);
}

// From a focused knob, Tab goes to the next knob's field and Shift+Tab to the field before its
// own: the knob stands where its field is in the order.
TEST_F(FieldsAndFocus, TabFromAFocusedKnobCountsFromItsField) {
    editor.click(knob_centre("Amount"));
    press(ImGuiKey_Tab);
    type("5");
    press(ImGuiKey_Enter);
    EXPECT_EQ(params[stavel::param_range].value(), 5.0f);

    editor.click(knob_centre("Amount"));
    editor.ui().shift(true);
    press(ImGuiKey_Tab);
    editor.ui().shift(false);
    type("-30");
    press(ImGuiKey_Enter);
    EXPECT_EQ(params[param_target].value(), -30.0f);
    EXPECT_EQ(params[param_amount].value(), 100.0f);
}

// The control under the pointer wins the hint line over the focused one; a click on empty space
// takes the focus away.
TEST_F(FieldsAndFocus, HoverBeatsFocusAndEmptyClickClearsIt) {
    editor.click(knob_centre("Output"));
    editor.hover(editor.centre_of("LEARN", stavel::button_text_size_pt));
    EXPECT_STREQ(state.hint, stavel::learn_help_text);
    editor.hover(knob_centre("Target"));
    EXPECT_STREQ(state.hint, stavel::knob_specs[0].help);
    editor.hover(empty_space);
    EXPECT_STREQ(state.hint, stavel::knob_specs[5].help) << "still focused";

    editor.click(empty_space);
    editor.frame();
    EXPECT_STREQ(state.hint, stavel::intro_text);
    EXPECT_EQ(ui::keyboard_focus_id(), ImGuiID(0));
}

} // namespace
} // namespace stavel::test
