#pragma once
// Keyboard focus rules of the editor on top of ImGui's navigation. GUI thread only, inside the
// window the widgets are drawn in.

namespace ui {

// ImGui tabs onward only from an active item; from an item that merely has focus (a knob or a
// button after a click or a Tab) it would restart at the window's first tab stop. Call before the
// frame's first item: a Tab pressed in this frame then moves to the tab stop after the focused
// one, as it does everywhere else. Shift+Tab already walks backward from the focused item.
void tab_onward_from_focus();

// A primary click that landed on no item takes keyboard focus away from every control, so the
// focus ring and the focused control's help disappear. Call after the frame's items.
void drop_focus_on_empty_click();

} // namespace ui
