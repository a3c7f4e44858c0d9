/*
 * Turns a key's kind, the held modifiers and the editor's state into a route, kept as two bits per
 * key code. The release reads and clears those bits, so focus changing in between cannot redirect
 * it. Escape, or Enter while typing, also leaves a flag for the check after the frame.
 */
#include "window/keyboard_routing.h"

namespace window {

KeyRoute route_key_press(KeyKind kind, HeldModifiers modifiers, EditorKeyboard state) {
    if (kind == KeyKind::Modifier) return KeyRoute::Both;
    // Ctrl is not tested here, so Ctrl+C stays with the editor while typing.
    if (state.typing) return modifiers.alt ? KeyRoute::Host : KeyRoute::Editor;
    if (!state.control_focused || modifiers.ctrl || modifiers.alt) return KeyRoute::Host;
    if (kind == KeyKind::Number) return state.number_entry ? KeyRoute::Editor : KeyRoute::Host;
    return kind == KeyKind::Other ? KeyRoute::Host : KeyRoute::Editor;
}

KeyRoute KeyboardRouting::press(int code, KeyKind kind, HeldModifiers modifiers, EditorKeyboard state) {
    const KeyRoute route = route_key_press(kind, modifiers, state);
    if (reaches_editor(route) && (kind == KeyKind::Escape || (kind == KeyKind::Enter && state.typing)))
        handover_key_ = true;
    if (code >= 0 && code < code_count) {
        to_editor_.set(std::size_t(code), reaches_editor(route));
        to_host_.set(std::size_t(code), reaches_host(route));
    }
    return route;
}

KeyRoute KeyboardRouting::release(int code) {
    if (code < 0 || code >= code_count) return KeyRoute::Host;
    const auto index = std::size_t(code);
    const bool editor = to_editor_.test(index);
    // Neither bit set means no recorded press, so the release falls to the host.
    const bool host = to_host_.test(index) || !editor;
    to_editor_.reset(index);
    to_host_.reset(index);
    return editor && host ? KeyRoute::Both : editor ? KeyRoute::Editor : KeyRoute::Host;
}

bool KeyboardRouting::release_focus_after_frame(EditorKeyboard state) {
    // The first frame after the key has seen it.
    if (!handover_key_) return false;
    // Spent even if a field is still being typed into; focus then stays.
    handover_key_ = false;
    return !state.typing;
}

} // namespace window
