#pragma once
// Who gets the keyboard while an editor is embedded in a host's window. The host owns the
// keyboard by default, so its shortcuts (Space to play, Ctrl+S) work with the editor open and
// after clicks on it. The editor holds the system's keyboard focus only while one of its controls
// has keyboard focus (after a click on a knob, field or button, or while a field is typed into),
// and even then uses only the keys it acts on:
//   - while typing into a field: every key without Alt (text editing, Ctrl+A/C/V/X/Z, Enter,
//     Escape, Tab);
//   - with a control focused: the arrows, Page Up/Down, Home, End, Tab, Enter and Escape, without
//     Ctrl or Alt; and the keys that type a number (digits, '-', '.', ',', '+') when the control
//     starts typing one on them (a knob, which types into its field);
//   - modifier keys reach both sides, so either knows which modifiers are held;
// and every other key goes to the host's window. A key's release goes where its press went.
// The editor gives the keyboard back (drops its control focus) after Enter or Escape ends typing,
// on Escape, on a click on empty space and when the system moves focus elsewhere.
//
// Pure bookkeeping: the X11 and Win32 shells classify their key codes and carry out the routes.
// GUI thread only, one per window.

#include <bitset>

namespace window {

enum class KeyKind {
    Navigation, // arrows, Page Up/Down, Home, End
    Tab,
    Enter, // main or keypad
    Escape,
    Modifier, // Shift, Ctrl, Alt, Super
    Number,   // types a digit, '-', '.', ',' or '+'
    Other,
};

enum class KeyRoute { Editor, Host, Both };

inline bool reaches_editor(KeyRoute route) { return route != KeyRoute::Host; }
inline bool reaches_host(KeyRoute route) { return route != KeyRoute::Editor; }

// The editor's keyboard state after a frame.
struct EditorKeyboard {
    bool typing = false;          // a field is being typed into
    bool control_focused = false; // a control has keyboard focus
    bool number_entry = false;    // the focused control starts typing a number on a digit
};

// The editor holds the system's keyboard focus exactly while this is true.
inline bool editor_holds_keyboard(EditorKeyboard state) { return state.typing || state.control_focused; }

struct HeldModifiers {
    bool ctrl = false; // Ctrl or Super (Command)
    bool alt = false;
};

// Where a key press goes, by the rules above.
KeyRoute route_key_press(KeyKind kind, HeldModifiers modifiers, EditorKeyboard state);

class KeyboardRouting {
public:
    // Key codes are the platform's (Win32 virtual keys, X11 key codes): 0 to 511.
    static constexpr int code_count = 512;

    // A key press, with the editor's state as of the last frame: where it goes. Remembered for
    // its release (auto-repeated presses included).
    KeyRoute press(int code, KeyKind kind, HeldModifiers modifiers, EditorKeyboard state);
    // A release goes where the press went; a release whose press was not seen goes to the host.
    KeyRoute release(int code);

    // After each frame: true when the editor should let go of its control focus now (Escape was
    // pressed, or Enter ended the typing).
    bool release_focus_after_frame(EditorKeyboard state);

private:
    std::bitset<code_count> to_editor_;
    std::bitset<code_count> to_host_;
    bool handover_key_ = false; // Escape, or Enter while typing, waits for its frame
};

} // namespace window
