#pragma once
// X11 events to ImGui input (the 1.86 API: io.MousePos, io.MouseDown[], io.KeysDown[] through
// io.KeyMap, modifiers and typed characters). Positions arrive in pixels and leave in points.
//
// ImGui samples io once per frame, so a press and its release in the same frame would never be
// seen. The shell therefore asks needs_frame_before() for every event and draws a frame first
// when it says so; frame_drawn() then marks what that frame has seen.
//
// GUI thread only; one per window.

#include <X11/Xlib.h>

#include <bitset>

#include <imgui.h>

namespace window {

class X11Input {
public:
    // Maps ImGui's named keys (arrows, Tab, Enter, Ctrl+A/C/V/X/Y/Z...) to the display's key codes,
    // which serve as the KeysDown indices (X key codes are 8..255).
    X11Input(Display* display, ImGuiIO& io, double pixels_per_point);

    // True when `event` releases a button or key whose press no frame has seen yet, presses a
    // button or key again whose release no frame has seen, releases a button after a drag no frame has seen the
    // end of, moves the pointer away from an unseen press, or presses or releases a modifier while
    // a key or button press is unseen (the key or click must see the modifiers held with it).
    bool needs_frame_before(const XEvent& event) const;

    // Applies one event to io; true when it is input (pointer, wheel, key, focus).
    // `next` is the event queued right after it, if any: a key release followed by a press of the
    // same key at the same time is the server's auto-repeat, which ImGui does itself.
    bool apply(const XEvent& event, const XEvent* next, ImGuiIO& io);

    void frame_drawn();

private:
    void set_pointer(ImGuiIO& io, int x_px, int y_px) const;
    void set_modifiers(ImGuiIO& io, unsigned int state, KeySym changed, bool pressed) const;
    void release_all(ImGuiIO& io);

    double pixels_per_point_;
    unsigned buttons_down_ = 0;                 // bit per ImGui mouse button
    unsigned unframed_presses_ = 0;             // buttons pressed since the last frame
    unsigned unframed_releases_of_buttons_ = 0; // buttons released since the last frame
    std::bitset<256> unframed_keys_;            // key codes pressed since the last frame
    std::bitset<256> unframed_releases_;        // key codes released since the last frame
    bool skip_next_press_ = false;              // the press half of an auto-repeat pair
    bool unframed_drag_ = false;                // the pointer moved with a button held since the last frame
};

} // namespace window
