// Which keys an embedded editor keeps and which go on to the host: the host keeps its shortcuts
// unless the editor is typing or a control of it has keyboard focus, and then only the keys that
// control acts on stay.

#include <gtest/gtest.h>

#include "window/keyboard_routing.h"

namespace window::test {
namespace {

constexpr EditorKeyboard idle{false, false};
constexpr EditorKeyboard focused{false, true};
constexpr EditorKeyboard typing{true, true};
constexpr EditorKeyboard knob_focused{false, true, true};
constexpr HeldModifiers none{};
constexpr HeldModifiers ctrl{true, false};
constexpr HeldModifiers alt{false, true};

struct RouteCase {
    const char* why;
    KeyKind kind;
    HeldModifiers modifiers;
    EditorKeyboard state;
    KeyRoute expected;
};

TEST(KeyboardRouting, HostKeepsItsShortcutsAndTheEditorOnlyTheKeysItUses) {
    const RouteCase cases[] = {
        {"Space with nothing focused: the host's transport", KeyKind::Other, none, idle, KeyRoute::Host},
        {"arrows with nothing focused", KeyKind::Navigation, none, idle, KeyRoute::Host},
        {"Space with a knob focused still plays", KeyKind::Other, none, focused, KeyRoute::Host},
        {"arrows step the focused knob", KeyKind::Navigation, none, focused, KeyRoute::Editor},
        {"Tab moves between controls", KeyKind::Tab, none, focused, KeyRoute::Editor},
        {"Enter presses the focused button", KeyKind::Enter, none, focused, KeyRoute::Editor},
        {"Escape lets go of the focus", KeyKind::Escape, none, focused, KeyRoute::Editor},
        {"Ctrl+arrow is the host's", KeyKind::Navigation, ctrl, focused, KeyRoute::Host},
        {"Alt+arrow is the host's", KeyKind::Navigation, alt, focused, KeyRoute::Host},
        {"digits are typed into the field", KeyKind::Other, none, typing, KeyRoute::Editor},
        {"Ctrl+A selects the typed text", KeyKind::Other, ctrl, typing, KeyRoute::Editor},
        {"Alt combinations reach the host's menus while typing", KeyKind::Other, alt, typing, KeyRoute::Host},
        {"a digit on a focused knob starts typing its value", KeyKind::Number, none, knob_focused, KeyRoute::Editor},
        {"a digit on a focused button is the host's", KeyKind::Number, none, focused, KeyRoute::Host},
        {"a digit with nothing focused is the host's", KeyKind::Number, none, idle, KeyRoute::Host},
        {"Ctrl+digit on a focused knob is the host's", KeyKind::Number, ctrl, knob_focused, KeyRoute::Host},
        {"Space on a focused knob still plays", KeyKind::Other, none, knob_focused, KeyRoute::Host},
        {"Shift is known on both sides", KeyKind::Modifier, none, idle, KeyRoute::Both},
        {"Ctrl is known on both sides while typing", KeyKind::Modifier, ctrl, typing, KeyRoute::Both},
    };
    for (const RouteCase& c : cases) EXPECT_EQ(route_key_press(c.kind, c.modifiers, c.state), c.expected) << c.why;
    EXPECT_FALSE(editor_holds_keyboard(idle));
    EXPECT_TRUE(editor_holds_keyboard(focused));
    EXPECT_TRUE(editor_holds_keyboard({true, false}));
}

// A release follows its press even when the focus changed in between, so neither side is left
// with a key it believes held; an unknown release belongs to the host.
TEST(KeyboardRouting, ReleaseGoesWherePressWent) {
    KeyboardRouting routing;
    EXPECT_EQ(routing.press(38, KeyKind::Navigation, none, focused), KeyRoute::Editor);
    EXPECT_EQ(routing.press(65, KeyKind::Other, none, idle), KeyRoute::Host);
    EXPECT_EQ(routing.press(16, KeyKind::Modifier, none, idle), KeyRoute::Both);
    EXPECT_EQ(routing.release(38), KeyRoute::Editor);
    EXPECT_EQ(routing.release(65), KeyRoute::Host);
    EXPECT_EQ(routing.release(16), KeyRoute::Both);
    EXPECT_EQ(routing.release(38), KeyRoute::Host) << "released twice";
    EXPECT_EQ(routing.release(99), KeyRoute::Host) << "never pressed";
    EXPECT_EQ(routing.release(-1), KeyRoute::Host);
    EXPECT_EQ(routing.release(KeyboardRouting::code_count), KeyRoute::Host);
    EXPECT_EQ(routing.press(100000, KeyKind::Other, none, typing), KeyRoute::Editor) << "odd codes are routed too";
}

// Enter ending the typing and Escape give the keyboard back after the frame that saw them; Tab
// moving on to the next field, or Enter on a button, do not.
TEST(KeyboardRouting, EnterEndingTypingAndEscapeHandTheKeyboardBack) {
    KeyboardRouting routing;
    routing.press(13, KeyKind::Enter, none, typing);
    EXPECT_TRUE(routing.release_focus_after_frame(focused));
    EXPECT_FALSE(routing.release_focus_after_frame(focused)) << "once";

    routing.press(27, KeyKind::Escape, none, focused);
    EXPECT_TRUE(routing.release_focus_after_frame(idle));

    routing.press(9, KeyKind::Tab, none, typing);
    EXPECT_FALSE(routing.release_focus_after_frame(typing));
    routing.press(13, KeyKind::Enter, none, focused);
    EXPECT_FALSE(routing.release_focus_after_frame(focused)) << "Enter pressed a button";
    routing.press(27, KeyKind::Escape, none, idle);
    EXPECT_FALSE(routing.release_focus_after_frame(idle)) << "the host's Escape";
}

} // namespace
} // namespace window::test
