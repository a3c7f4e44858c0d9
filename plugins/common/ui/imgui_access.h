#pragma once
// The editor's one door to Dear ImGui's internals (imgui_internal.h), which change between
// releases without notice. The custom widgets, the editor's buttons and cards, the keyboard focus
// rules and the tests' probes need a little more than ImGui's public API; that little is here, as
// a narrow set of functions, and imgui_access.cpp is the only file that includes the internals.
// It also stops the build on any ImGui version these were not checked against.
//
// GUI thread only, with the editor window's ImGui context current. Functions marked "in a frame"
// act on the current window between NewFrame and Render; the others also work between frames.

#include <imgui.h>

#include <optional>

namespace ui {

// ---- Custom items (in a frame) -----------------------------------------------------------------

// A custom item laid out at the cursor.
struct ItemSlot {
    ImGuiID id = 0;
    ImVec2 min; // screen points
    ImVec2 max;
    bool visible = false; // false: clipped or skipped; draw nothing and report nothing
};

// Lays out an item of `size` at the cursor and registers it with ImGui as a tab stop: Tab reaches
// it, but a newly shown window never gives it keyboard focus by itself (focus follows the user).
// `text_baseline_y` as ImGui::ItemSize takes it (the frame padding for framed text).
ItemSlot add_tab_stop(const char* id, ImVec2 size, float text_baseline_y = -1.0f);
// As add_tab_stop, but Tab passes the item by: it takes keyboard focus from a click only.
ItemSlot add_click_focusable(const char* id, ImVec2 size);

// The pointer and keyboard behaviour of a pressable item: pressing it makes it the active item
// and gives it keyboard focus.
struct Press {
    bool hovered = false;
    bool held = false;           // the primary button holds it
    bool just_pressed = false;   // held since this frame
    bool released_on_it = false; // a click (or keyboard activation) completed on it
};
// `keyboard_focus_is_hover`: the focused item counts as hovered while the keyboard moves focus
// (ImGui's default for buttons); knobs show their own focus ring instead.
Press press_behaviour(const ItemSlot& item, bool keyboard_focus_is_hover);

// A button for the pointer alone, `size` at the cursor (as ImGui::InvisibleButton): it never
// takes keyboard focus, and Tab passes it by.
Press pointer_only_button(const char* id, ImVec2 size);

// The pointer is over the item and no other item holds the pointer.
bool item_hovered(const ItemSlot& item);
// How long the pointer has rested on the item, in seconds; 0 when it is not on it.
float hovered_seconds(ImGuiID id);

// The item has keyboard focus in the current window.
bool has_keyboard_focus(ImGuiID id);
// Keyboard focus moved to the item with Tab in this frame (ImGui then wants it to take input).
bool tabbed_to(ImGuiID id);
// Tab, Enter or Space asked the focused item to act (or take typed input) in this frame.
bool activated_by_keyboard(ImGuiID id);
// Shows the focus ring, which ImGui leaves off after a mouse click or for a tab stop.
void show_focus_ring();
// The keyboard focus ring around a rectangle, when the item has visible keyboard focus.
void paint_focus_ring(ImVec2 min, ImVec2 max, ImGuiID id);
// Keeps this frame's arrow, page and Home/End keys from moving keyboard focus away: the focused
// item used them.
void keep_navigation_keys();
// Tab order for an item Tab passes by (add_click_focusable): while `focused` has keyboard focus,
// a Tab in this frame counts from where this is called, as if a tab stop were here: call it with
// TabFrom::Backward where Shift+Tab should start (before the tab stops that stand for the item)
// and with TabFrom::Forward where Tab should (after them).
enum class TabFrom { Backward, Forward };
void tab_from_here_while_focused(ImGuiID focused, TabFrom direction);
// Tells ImGui the item changed its value in this frame.
void mark_edited(ImGuiID id);
// A key for per-item values in ImGui's state storage, derived from the item and `name`.
ImGuiID item_key(ImGuiID id, const char* name);

// The item is the active item (held by the pointer, or being typed into).
bool is_active(ImGuiID id);
// The item became active in this frame.
bool became_active(ImGuiID id);
// The item takes the pointer (as a press does) and keyboard focus.
void make_active(ImGuiID id);
// No item is active any more.
void release_active();

// ---- Typing into an item (in a frame) ----------------------------------------------------------

// Tab or Shift+Tab moves keyboard focus away in this frame (it lands in the next): a field being
// typed into takes its text now, before the next field starts and takes over the typing state.
bool tabbing_away();
// The next frame's text field over the item starts with its text selected.
void start_typing(ImGuiID id);
// A text field over the item is being typed into.
bool typing_into(ImGuiID id);
// The text typed into the item's field when typing ended without the field seeing it end (focus
// moved on before the item was drawn), and the text it started from.
struct TypedText {
    const char* text = nullptr;
    const char* initial = nullptr;
};
std::optional<TypedText> last_typed_text(ImGuiID id);
// Characters typed in this frame that can start a number (digits, '.', ',', '-', '+'): when there
// are any, they are taken out of this frame's input and kept for the text field over `field`, which
// types them once it runs in a later frame; true when so.
bool carry_number_start_to(ImGuiID field);
// The item with keyboard focus starts typing a number when a digit is typed on it (a knob
// typing into its field): tells the shell, which then lets such keys reach the editor. In a
// frame, for the focused item.
void take_typed_numbers(ImGuiID id);
// Draws and runs the text field over the item in `buffer`; `filter` sees each typed character.
// `id` is the one the item was added with, in the same ID scope. The result says whether typing
// goes on, and the text the field started from.
struct TypingFrame {
    bool still_typing = false;
    const char* initial_text = "";
};
TypingFrame text_field_over(const char* id, const ItemSlot& item, char* buffer, int buffer_size,
                            ImGuiInputTextCallback filter);

// ---- Layout (in a frame) -----------------------------------------------------------------------

// Where the current window's layout stops on the right (what fills "the available width").
struct ContentRight {
    float work = 0.0f;
    float content = 0.0f;
};
// Moves it to `right_x` (screen points) and returns what it was, for restore_content_right.
ContentRight limit_content_right(float right_x);
void restore_content_right(ContentRight saved);

// The current window's font scale (ImGui::SetWindowFontScale sets it).
float window_font_scale();
// The bottom-right corner of everything laid out in the current window so far, screen points.
ImVec2 laid_out_max();

// ---- Keyboard focus (between frames, or in a frame where said) --------------------------------

// ImGui tabs onward only from an active item; from an item that merely has focus (a knob or a
// button after a click or a Tab) it would restart at the window's first tab stop. Call in a frame
// before its first item: a Tab pressed in this frame then moves to the tab stop after the focused
// one, as it does everywhere else. Shift+Tab already walks backward from the focused item.
void tab_onward_from_focus();
// In a frame, after its items: a primary click that landed on no item takes keyboard focus away
// from every control, so the focus ring and the focused control's help disappear.
void drop_focus_on_empty_click();
// In a frame, right after the window's Begin: the window gives none of its items keyboard focus
// by itself when it appears or is focused (a focused control would take the keyboard from the
// host). Keyboard focus comes from a click on a control, or from Tab once a control has it.
void refuse_default_focus();
// The item with keyboard focus; 0 when none has it.
ImGuiID keyboard_focus_id();
// A control has keyboard focus (after a click on it, or reached with Tab).
bool control_has_keyboard_focus();
// A field is being typed into.
bool typing_into_field();
// The control with keyboard focus starts typing a number on a digit (take_typed_numbers).
bool focused_control_takes_numbers();
// Lets go of the keyboard: typing ends as when focus leaves the field (the next frame commits
// what was typed), and no control keeps keyboard focus, nor gets it back when the window is
// clicked again.
void drop_keyboard_focus();

// ---- For tests ---------------------------------------------------------------------------------

// The draw list of the top-level window named `name` as its last frame left it; null when there
// is no such window.
const ImDrawList* window_draw_list(const char* name);
// The top-level window named `name` (a tooltip, say) was drawn in the last frame.
bool window_shown(const char* name);
// Where the item with keyboard focus was laid out, screen points; nothing when none has it.
std::optional<ItemSlot> keyboard_focus_slot();
// Decodes one UTF-8 character at `text` into `c`; returns the bytes it took (at least 1).
int decode_utf8(const char* text, unsigned int& c);

} // namespace ui
