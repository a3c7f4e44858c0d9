#include "window/x11_input.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cfloat>

namespace window {

namespace {

// X pointer buttons to ImGui's: left, right, middle, then back and forward; wheel buttons are
// handled apart. -1 for the rest.
int imgui_button_of(unsigned int x_button) {
    switch (x_button) {
    case Button1: return ImGuiMouseButton_Left;
    case Button2: return ImGuiMouseButton_Middle;
    case Button3: return ImGuiMouseButton_Right;
    case 8: return 3;
    case 9: return 4;
    default: return -1;
    }
}

bool is_wheel(unsigned int x_button) { return x_button >= Button4 && x_button <= 7; }

// 0 is X's "no such key"; -1 is ImGui's unmapped key.
int keysdown_index(unsigned int keycode) { return keycode > 0 && keycode < 512 ? int(keycode) : -1; }

} // namespace

X11Input::X11Input(Display* display, ImGuiIO& io, double pixels_per_point) : pixels_per_point_(pixels_per_point) {
    const struct {
        ImGuiKey key;
        KeySym sym;
    } map[] = {
        {ImGuiKey_Tab, XK_Tab},
        {ImGuiKey_LeftArrow, XK_Left},
        {ImGuiKey_RightArrow, XK_Right},
        {ImGuiKey_UpArrow, XK_Up},
        {ImGuiKey_DownArrow, XK_Down},
        {ImGuiKey_PageUp, XK_Prior},
        {ImGuiKey_PageDown, XK_Next},
        {ImGuiKey_Home, XK_Home},
        {ImGuiKey_End, XK_End},
        {ImGuiKey_Insert, XK_Insert},
        {ImGuiKey_Delete, XK_Delete},
        {ImGuiKey_Backspace, XK_BackSpace},
        {ImGuiKey_Space, XK_space},
        {ImGuiKey_Enter, XK_Return},
        {ImGuiKey_Escape, XK_Escape},
        {ImGuiKey_KeyPadEnter, XK_KP_Enter},
        {ImGuiKey_A, XK_a},
        {ImGuiKey_C, XK_c},
        {ImGuiKey_V, XK_v},
        {ImGuiKey_X, XK_x},
        {ImGuiKey_Y, XK_y},
        {ImGuiKey_Z, XK_z},
    };
    for (const auto& entry : map) io.KeyMap[entry.key] = keysdown_index(XKeysymToKeycode(display, entry.sym));
    io.BackendPlatformName = "stavel_x11";
}

namespace {

bool is_modifier_key(const XEvent& event) {
    XKeyEvent key = event.xkey; // XLookupKeysym takes a non-const event
    return IsModifierKey(XLookupKeysym(&key, 0));
}

} // namespace

bool X11Input::needs_frame_before(const XEvent& event) const {
    // Shift, Ctrl or Alt changing before a frame saw the key or click made with it (Shift let go
    // just before Up is): the frame sees them together first.
    if ((event.type == KeyPress || event.type == KeyRelease) && (unframed_keys_.any() || unframed_presses_ != 0) &&
        is_modifier_key(event))
        return true;
    if (event.type == ButtonRelease) {
        const int button = imgui_button_of(event.xbutton.button);
        return button >= 0 && ((unframed_presses_ & (1u << button)) != 0 || unframed_drag_);
    }
    // A button pressed again before a frame saw it come up would look held all along (a click
    // would never end, and the next one never start).
    if (event.type == ButtonPress) {
        const int button = imgui_button_of(event.xbutton.button);
        return button >= 0 && (unframed_releases_of_buttons_ & (1u << button)) != 0;
    }
    if (event.type == KeyRelease) return event.xkey.keycode < 256 && unframed_keys_.test(event.xkey.keycode);
    // A key tapped again before a frame saw it go up would look held all along.
    if (event.type == KeyPress) return event.xkey.keycode < 256 && unframed_releases_.test(event.xkey.keycode);
    // A press is where it happened: a frame sees it there before the pointer moves on (a drag
    // that starts on a small target, such as the resize corner).
    if (event.type == MotionNotify) return unframed_presses_ != 0;
    return false;
}

void X11Input::frame_drawn() {
    unframed_presses_ = 0;
    unframed_releases_of_buttons_ = 0;
    unframed_drag_ = false;
    unframed_keys_.reset();
    unframed_releases_.reset();
}

void X11Input::set_pointer(ImGuiIO& io, int x_px, int y_px) const {
    io.MousePos = ImVec2(float(double(x_px) / pixels_per_point_), float(double(y_px) / pixels_per_point_));
}

void X11Input::set_modifiers(ImGuiIO& io, unsigned int state, KeySym changed, bool pressed) const {
    // `state` is the modifier state just before the event; the key of the event itself changes it.
    io.KeyShift = (state & ShiftMask) != 0;
    io.KeyCtrl = (state & ControlMask) != 0;
    io.KeyAlt = (state & Mod1Mask) != 0;
    io.KeySuper = (state & Mod4Mask) != 0;
    switch (changed) {
    case XK_Shift_L:
    case XK_Shift_R: io.KeyShift = pressed; break;
    case XK_Control_L:
    case XK_Control_R: io.KeyCtrl = pressed; break;
    case XK_Alt_L:
    case XK_Alt_R: io.KeyAlt = pressed; break;
    case XK_Super_L:
    case XK_Super_R: io.KeySuper = pressed; break;
    default: break;
    }
}

void X11Input::release_all(ImGuiIO& io) {
    for (bool& down : io.KeysDown) down = false;
    io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
}

bool X11Input::apply(const XEvent& event, const XEvent* next, ImGuiIO& io) {
    switch (event.type) {
    case MotionNotify:
        set_pointer(io, event.xmotion.x, event.xmotion.y);
        // Modifiers pressed while the host had the keyboard still make a drag fine.
        set_modifiers(io, event.xmotion.state, NoSymbol, false);
        if (buttons_down_ != 0) unframed_drag_ = true;
        return true;
    case EnterNotify: set_pointer(io, event.xcrossing.x, event.xcrossing.y); return true;
    case LeaveNotify:
        // While a button is held the pointer is grabbed and still reported; otherwise it is gone.
        if (buttons_down_ == 0) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        return true;
    case ButtonPress:
    case ButtonRelease: {
        const bool pressed = event.type == ButtonPress;
        set_pointer(io, event.xbutton.x, event.xbutton.y);
        set_modifiers(io, event.xbutton.state, NoSymbol, false);
        if (is_wheel(event.xbutton.button)) {
            if (!pressed) return true; // each wheel step is a press and a release
            switch (event.xbutton.button) {
            case Button4: io.MouseWheel += 1.0f; break;
            case Button5: io.MouseWheel -= 1.0f; break;
            case 6: io.MouseWheelH += 1.0f; break;
            default: io.MouseWheelH -= 1.0f; break;
            }
            return true;
        }
        const int button = imgui_button_of(event.xbutton.button);
        if (button < 0) return false;
        io.MouseDown[button] = pressed;
        if (pressed) {
            buttons_down_ |= 1u << button;
            unframed_presses_ |= 1u << button;
        } else {
            buttons_down_ &= ~(1u << button);
            unframed_releases_of_buttons_ |= 1u << button;
        }
        return true;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = event.xkey; // XLookupString takes a non-const event
        const bool pressed = event.type == KeyPress;
        if (!pressed && next && next->type == KeyPress && next->xkey.keycode == key.keycode &&
            next->xkey.time == key.time) {
            skip_next_press_ = true; // auto-repeat: the key stays down
            return false;
        }
        char text[32];
        KeySym sym = NoSymbol;
        const int length = XLookupString(&key, text, sizeof text, &sym, nullptr);
        if (pressed && skip_next_press_) {
            skip_next_press_ = false;
        } else {
            const int index = keysdown_index(key.keycode);
            if (index >= 0) io.KeysDown[index] = pressed;
            if (key.keycode < 256) (pressed ? unframed_keys_ : unframed_releases_).set(key.keycode);
            set_modifiers(io, key.state, sym, pressed);
        }
        // Typed text (repeats included). XLookupString gives Latin-1, whose bytes are their own
        // code points; control characters are left to the key map.
        if (pressed && !io.KeyCtrl) {
            for (int i = 0; i < length; ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                if (c >= 0x20 && c != 0x7f) io.AddInputCharacter(c);
            }
        }
        return true;
    }
    case FocusIn: io.AddFocusEvent(true); return true;
    case FocusOut:
        release_all(io);
        io.AddFocusEvent(false);
        return true;
    default: return false;
    }
}

} // namespace window
