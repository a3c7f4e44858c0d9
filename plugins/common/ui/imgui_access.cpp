/*
 * Lays out custom items and reads or steers ImGui's own state for focus, activation, tabbing and
 * typing, all of it in the current context. An item starts in add_tab_stop or add_click_focusable;
 * the ItemSlot it returns then carries the ID and rectangle into press_behaviour, item_hovered and
 * text_field_over. Digits typed on a knob travel through the window's state storage:
 * carry_number_start_to saves them and text_field_over puts them back in a later frame, so both
 * must run in the same window. The tabbing functions alter a request that ImGui resolves while
 * items are submitted, so where they are called among the items decides the result.
 */
#include "ui/imgui_access.h"

#include <imgui_internal.h>

// Everything below uses ImGui's internal API, which changes between releases without notice. It
// was written against 1.86; the build stops on any other version until it is checked against it.
static_assert(IMGUI_VERSION_NUM == 18600, "ui/imgui_access.cpp uses ImGui 1.86 internals: check them against this "
                                          "version");

namespace ui {
namespace {

ImGuiContext& context() { return *ImGui::GetCurrentContext(); }

ImRect rect_of(const ItemSlot& item) { return ImRect(item.min, item.max); }

constexpr int carried_capacity = 8; // characters carried from a knob to its field

// The field's ID seeds the hash, so each field has its own count and characters in the shared
// storage.
ImGuiID carried_count_key(ImGuiID field) { return ImHashStr("carried count", 0, field); }
ImGuiID carried_key(ImGuiID field, int i) { return ImHashData(&i, sizeof(i), ImHashStr("carried", 0, field)); }
ImGuiID takes_numbers_key(ImGuiID id) { return ImHashStr("takes typed numbers", 0, id); }

bool starts_a_number(ImWchar c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+'; }

// True only while the request is still looking for its target; tabbing_away tests NavMoveSubmitted
// instead, which stays set after the target is found.
bool tabbing_now(const ImGuiContext& g) {
    return g.NavMoveScoringItems && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
}

// Typed characters carried to `field` go first into this frame's input.
void type_carried(ImGuiID field) {
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const int count = storage.GetInt(carried_count_key(field), 0);
    if (count <= 0) return;
    ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    // Pushing to the front from last to first keeps the typed order: for "-1", '1' goes in first
    // and '-' then lands before it. Characters typed in this frame follow them.
    for (int i = count - 1; i >= 0; --i)
        queue.push_front(static_cast<ImWchar>(storage.GetInt(carried_key(field, i), 0)));
    // Zeroing the count makes the carried text one-shot; otherwise it would be typed again in
    // every frame of the field.
    storage.SetInt(carried_count_key(field), 0);
}

void clear_navigation_focus(ImGuiContext& g) {
    if (g.NavWindow != nullptr) g.NavWindow->NavLastIds[g.NavLayer] = 0; // not restored when the window regains focus
    g.NavId = 0;
    g.NavDisableHighlight = true;
}

} // namespace

// A window that skips its items yields the default slot, with ID 0 and not visible. The ID checks
// below treat 0 as no item, because ImGui also uses 0 for "nothing focused" and "nothing active".
ItemSlot add_tab_stop(const char* id, ImVec2 size, float text_baseline_y) {
    ItemSlot item;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return item;
    ImGuiContext& g = context();
    item.id = window->GetID(id);
    item.min = window->DC.CursorPos;
    item.max = ImVec2(item.min.x + size.x, item.min.y + size.y);
    const ImRect bounds = rect_of(item);
    // Advances the layout even when the item turns out to be clipped, so what follows keeps its
    // place.
    ImGui::ItemSize(bounds, text_baseline_y);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNavDefaultFocus, true);
    item.visible = ImGui::ItemAdd(bounds, item.id, nullptr, ImGuiItemFlags_Inputable);
    ImGui::PopItemFlag();
    // ImGui keeps an item that is no default as a fallback for a window's first focus; not this one.
    if (g.NavInitRequest && g.NavInitResultId == item.id) g.NavInitResultId = 0;
    return item;
}

// Item flags nest, so add_tab_stop's own push keeps this one. NoTabStop outweighs the Inputable
// flag given there, and the item stays focusable by click.
ItemSlot add_click_focusable(const char* id, ImVec2 size) {
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    const ItemSlot item = add_tab_stop(id, size);
    ImGui::PopItemFlag();
    return item;
}

Press press_behaviour(const ItemSlot& item, bool keyboard_focus_is_hover) {
    Press press;
    const ImGuiButtonFlags flags = keyboard_focus_is_hover ? ImGuiButtonFlags(ImGuiButtonFlags_None)
                                                           : ImGuiButtonFlags(ImGuiButtonFlags_NoHoveredOnFocus);
    press.released_on_it = ImGui::ButtonBehavior(rect_of(item), item.id, &press.hovered, &press.held, flags);
    // ActiveIdIsJustActivated is about whichever item is active, so `held` is needed to tie it to
    // this one.
    press.just_pressed = press.held && context().ActiveIdIsJustActivated;
    return press;
}

Press pointer_only_button(const char* id, ImVec2 size) {
    // Two separate guards: NoNav keeps the item out of keyboard navigation, and NoNavFocus keeps a
    // click on it from moving focus.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    Press press;
    press.released_on_it = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_NoNavFocus);
    ImGui::PopItemFlag();
    // These queries refer to the last submitted item, so they must come before anything else is
    // laid out.
    press.hovered = ImGui::IsItemHovered();
    press.held = ImGui::IsItemActive();
    press.just_pressed = ImGui::IsItemActivated();
    return press;
}

// Besides testing, ItemHoverable records the item as ImGui's hovered one. hovered_seconds and
// drop_focus_on_empty_click read that record, so call this before them.
bool item_hovered(const ItemSlot& item) { return ImGui::ItemHoverable(rect_of(item), item.id); }

float hovered_seconds(ImGuiID id) {
    const ImGuiContext& g = context();
    // Needs the item hovered in this frame and the one before, so the first frame on it gives 0
    // and time spent on a previous item is not counted.
    return g.HoveredId == id && g.HoveredIdPreviousFrame == id ? g.HoveredIdTimer : 0.0f;
}

bool has_keyboard_focus(ImGuiID id) {
    const ImGuiContext& g = context();
    return id != 0 && g.NavId == id && g.NavWindow == g.CurrentWindow;
}

bool tabbed_to(ImGuiID id) { return id != 0 && context().NavActivateInputId == id; }

bool activated_by_keyboard(ImGuiID id) {
    const ImGuiContext& g = context();
    return id != 0 && (g.NavActivateInputId == id || g.NavActivateId == id);
}

void show_focus_ring() { context().NavDisableHighlight = false; }

void paint_focus_ring(ImVec2 min, ImVec2 max, ImGuiID id) { ImGui::RenderNavHighlight(ImRect(min, max), id); }

// Tabbing is a move request too in this ImGui version, so this also cancels a pending Tab. Call it
// only when the focused item really used a key.
void keep_navigation_keys() { ImGui::NavMoveRequestCancel(); }

void tab_from_here_while_focused(ImGuiID focused, TabFrom direction) {
    // What ImGui does when the tabbing request meets the focused tab stop (imgui.cpp,
    // NavProcessItemForTabbingRequest).
    ImGuiContext& g = context();
    // Focus is compared by ID, so calls for an unfocused item, or in a frame without Tab, change
    // nothing.
    if (focused == 0 || g.NavId != focused || !tabbing_now(g)) return;
    if (direction == TabFrom::Forward && g.NavTabbingDir == +1) {
        // ImGui counts this down at each tab stop and picks the one where it reaches zero, so 1
        // selects the very next.
        g.NavTabbingCounter = 1; // the next tab stop takes focus
    } else if (direction == TabFrom::Backward && g.NavTabbingDir == -1 && g.NavMoveResultLocal.ID != 0) {
        // While walking backward, ImGui keeps the latest tab stop passed as the result; ending the
        // search here freezes it.
        g.NavMoveScoringItems = false; // the tab stop before this takes focus; none yet: it wraps
        // NavAnyRequest sums up the pending move and init requests; with the move search over,
        // only the init request can keep it set.
        g.NavAnyRequest = g.NavInitRequest;
    }
}

void mark_edited(ImGuiID id) { ImGui::MarkItemEdited(id); }

ImGuiID item_key(ImGuiID id, const char* name) { return ImHashStr(name, 0, id); }

bool is_active(ImGuiID id) { return id != 0 && context().ActiveId == id; }

bool became_active(ImGuiID id) { return is_active(id) && context().ActiveIdIsJustActivated; }

// Activation, keyboard focus and window focus are separate states in ImGui, and a press sets all
// three, as its own drag fields do.
void make_active(ImGuiID id) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::SetActiveID(id, window);
    ImGui::SetFocusID(id, window);
    ImGui::FocusWindow(window);
}

void release_active() { ImGui::ClearActiveID(); }

// Imitates a keyboard request for text input. From here until ImGui resets these fields, tabbed_to
// and activated_by_keyboard also report true for this item.
void start_typing(ImGuiID id) {
    ImGuiContext& g = context();
    g.NavActivateId = g.NavActivateInputId = id;
    g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
}

bool typing_into(ImGuiID id) { return ImGui::TempInputIsActive(id); }

// The pointers lead straight into ImGui's single typing state, so use or copy the text before
// another field starts typing. A different ID there means that has already happened, and the
// result is empty.
std::optional<TypedText> last_typed_text(ImGuiID id) {
    const ImGuiInputTextState& edit = context().InputTextState;
    if (edit.ID != id || !edit.TextAIsValid) return std::nullopt;
    return TypedText{edit.TextA.Data, edit.InitialTextA.Data};
}

bool tabbing_away() {
    const ImGuiContext& g = context();
    return g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
}

bool carry_number_start_to(ImGuiID field) {
    ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    // Only the first character decides: "5x" is carried whole and left to the field's filter,
    // while "x5" stays in the queue.
    if (queue.empty() || !starts_a_number(queue[0])) return false;
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    int count = 0;
    // Characters past the eighth are dropped, since the whole queue is emptied below. That
    // emptying also keeps other items from receiving them in this frame.
    for (const ImWchar c : queue)
        if (count < carried_capacity) storage.SetInt(carried_key(field, count++), c);
    storage.SetInt(carried_count_key(field), count);
    queue.resize(0);
    return true;
}

// The mark stays in the window's storage and is not cleared here. focused_control_takes_numbers
// looks it up between frames in the focused window's own storage.
void take_typed_numbers(ImGuiID id) {
    if (id != 0) ImGui::GetStateStorage()->SetBool(takes_numbers_key(id), true);
}

TypingFrame text_field_over(const char* id, const ItemSlot& item, char* buffer, int buffer_size,
                            ImGuiInputTextCallback filter) {
    // As ImGui's own drag fields do: the first frame hands the item over to a text field with the
    // same ID, which then stays the active item while typing goes on. That frame types nothing
    // (ImGui drops the characters of the key that started it), so characters carried from a knob
    // are typed in the next.
    ImGuiContext& g = context();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // TempInputId still names another item in the first frame, and is set to this one only after
    // InputTextEx has made the field active.
    const bool starting = g.TempInputId != item.id;
    if (starting) ImGui::ClearActiveID();
    else type_carried(item.id);
    // Moves the cursor back so the field covers the item. MergedItem keeps it from being
    // registered a second time, which requires the same rectangle and ID.
    window->DC.CursorPos = item.min;
    ImGui::InputTextEx(id, nullptr, buffer, buffer_size, rect_of(item).GetSize(),
                       ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackCharFilter |
                           ImGuiInputTextFlags_MergedItem,
                       filter);
    if (starting) g.TempInputId = g.ActiveId;
    TypingFrame frame;
    frame.still_typing = g.ActiveId == item.id;
    frame.initial_text = g.InputTextState.InitialTextA.Data != nullptr ? g.InputTextState.InitialTextA.Data : "";
    return frame;
}

// Both edges move together because ImGui's widgets and width queries do not all read the same one.
// Restore them in the same window, or later items there stay narrowed.
ContentRight limit_content_right(float right_x) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ContentRight saved{window->WorkRect.Max.x, window->ContentRegionRect.Max.x};
    window->WorkRect.Max.x = right_x;
    window->ContentRegionRect.Max.x = right_x;
    return saved;
}

void restore_content_right(ContentRight saved) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x = saved.work;
    window->ContentRegionRect.Max.x = saved.content;
}

float window_font_scale() { return ImGui::GetCurrentWindow()->FontWindowScale; }

ImVec2 laid_out_max() { return ImGui::GetCurrentWindow()->DC.CursorMaxPos; }

void tab_onward_from_focus() {
    ImGuiContext& g = context();
    const bool tabbing = g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
    // Direction 0 is ImGui's "start at the first tab stop", chosen when no item is active. With
    // nothing focused that is left alone, and Shift+Tab already has direction -1.
    if (tabbing && g.NavTabbingDir == 0 && g.NavId != 0)
        g.NavTabbingDir = +1; // counts on from the focused item as it is submitted
}

void drop_focus_on_empty_click() {
    ImGuiContext& g = context();
    // HoveredId is filled in as items are submitted, so calling this before them would make a
    // click on a control look like one on empty space.
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left) || g.HoveredId != 0 || g.ActiveId != 0) return;
    clear_navigation_focus(g);
}

void refuse_default_focus() {
    ImGuiContext& g = context();
    // A request made by a key (an arrow with nothing focused) is the user's; one made because the
    // window appeared or was focused is not.
    if (g.NavInitRequest && !g.NavInitRequestFromMove) {
        g.NavInitRequest = false;
        // An earlier item may already be stored as the candidate, and it would still receive focus
        // if only the request were cleared.
        g.NavInitResultId = 0;
    }
}

ImGuiID keyboard_focus_id() { return context().NavId; }

bool control_has_keyboard_focus() {
    const ImGuiContext& g = context();
    return g.NavId != 0 && g.NavWindow != nullptr;
}

bool typing_into_field() {
    const ImGuiContext& g = context();
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

bool focused_control_takes_numbers() {
    const ImGuiContext& g = context();
    return g.NavId != 0 && g.NavWindow != nullptr && g.NavWindow->StateStorage.GetBool(takes_numbers_key(g.NavId));
}

void drop_keyboard_focus() {
    // Must come first: typing is recognised by the active ID. The typed text stays in ImGui's
    // typing state, where last_typed_text can still find it.
    if (typing_into_field()) ImGui::ClearActiveID();
    clear_navigation_focus(context());
}

const ImDrawList* window_draw_list(const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr ? window->DrawList : nullptr;
}

bool window_shown(const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr && window->Active;
}

std::optional<ItemSlot> keyboard_focus_slot() {
    const ImGuiContext& g = context();
    if (g.NavId == 0 || g.NavWindow == nullptr) return std::nullopt;
    // ImGui stores this rectangle relative to the window's content start: a corner at (10, 20)
    // with origin (100, 50) is at (110, 70) on screen.
    const ImRect rel = g.NavWindow->NavRectRel[g.NavLayer];
    const ImVec2 origin = g.NavWindow->DC.CursorStartPos; // what the relative rectangle counts from
    ItemSlot slot;
    slot.id = g.NavId;
    slot.min = ImVec2(rel.Min.x + origin.x, rel.Min.y + origin.y);
    slot.max = ImVec2(rel.Max.x + origin.x, rel.Max.y + origin.y);
    slot.visible = true;
    return slot;
}

int decode_utf8(const char* text, unsigned int& c) { return ImTextCharFromUtf8(&c, text, nullptr); }

} // namespace ui
