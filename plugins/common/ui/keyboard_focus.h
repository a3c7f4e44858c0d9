#pragma once
// Keyboard focus rules of the editor on top of ImGui's navigation. GUI thread only, with the
// editor window's ImGui context current.

namespace ui {

// ImGui tabs onward only from an active item; from an item that merely has focus (a knob or a
// button after a click or a Tab) it would restart at the window's first tab stop. Call before the
// frame's first item: a Tab pressed in this frame then moves to the tab stop after the focused
// one, as it does everywhere else. Shift+Tab already walks backward from the focused item.
void tab_onward_from_focus();

// A primary click that landed on no item takes keyboard focus away from every control, so the
// focus ring and the focused control's help disappear. Call after the frame's items.
void drop_focus_on_empty_click();

// Between frames: a control has keyboard focus (after a click on it, or reached with Tab).
bool control_has_keyboard_focus();
// Between frames: a field is being typed into.
bool typing_into_field();

// Between frames: lets go of the keyboard. Typing ends as when focus leaves the field (the next
// frame commits what was typed), and no control keeps keyboard focus, nor gets it back when the
// window is clicked again.
void drop_keyboard_focus();

} // namespace ui
