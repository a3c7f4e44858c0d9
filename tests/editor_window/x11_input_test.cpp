// The X11 input glue on its own: synthetic X events into a headless ImGui context (no window, no
// GL). Needs a display only for its keyboard map.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cfloat>
#include <optional>

#include "window/x11_input.h"
#include "x_server.h"

namespace {

constexpr double scale = 1.5;

class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (window::test::x_display().empty()) GTEST_SKIP() << "no X server for the keyboard map";
        display_ = XOpenDisplay(window::test::x_display().c_str());
        ASSERT_NE(display_, nullptr);
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        input_.emplace(display_, io(), scale);
    }
    void TearDown() override {
        if (context_) ImGui::DestroyContext(context_);
        if (display_) XCloseDisplay(display_);
    }

    ImGuiIO& io() { return ImGui::GetIO(); }
    bool key_down(ImGuiKey key) { return io().KeysDown[io().KeyMap[key]]; }

    XEvent pointer(int type, int x_px, int y_px, unsigned int button = 0, unsigned int state = 0) {
        XEvent e{};
        e.type = type;
        e.xbutton.display = display_;
        e.xbutton.x = x_px;
        e.xbutton.y = y_px;
        e.xbutton.button = button;
        e.xbutton.state = state;
        return e;
    }
    XEvent key(int type, KeySym sym, unsigned int state = 0, Time time = 1) {
        XEvent e{};
        e.type = type;
        e.xkey.display = display_;
        e.xkey.keycode = XKeysymToKeycode(display_, sym);
        e.xkey.state = state;
        e.xkey.time = time;
        return e;
    }
    bool apply(const XEvent& e, const XEvent* next = nullptr) { return input_->apply(e, next, io()); }

    Display* display_ = nullptr;
    ImGuiContext* context_ = nullptr;
    std::optional<window::X11Input> input_;
};

// Positions arrive in pixels and reach ImGui in points; leaving the window drops the pointer
// unless a button holds it (then the server keeps reporting it).
TEST_F(X11InputTest, PointerInPointsAndLeaving) {
    EXPECT_TRUE(apply(pointer(MotionNotify, 150, 300)));
    EXPECT_FLOAT_EQ(io().MousePos.x, 100.0f);
    EXPECT_FLOAT_EQ(io().MousePos.y, 200.0f);

    apply(pointer(ButtonPress, 150, 300, Button1));
    apply(pointer(LeaveNotify, 0, 0));
    EXPECT_FLOAT_EQ(io().MousePos.x, 100.0f) << "held: still tracked";
    apply(pointer(ButtonRelease, 150, 300, Button1, Button1Mask));
    apply(pointer(LeaveNotify, 0, 0));
    EXPECT_EQ(io().MousePos.x, -FLT_MAX);
}

// Buttons map left/middle/right to ImGui's 0/2/1; a wheel step is one unit per press; a release
// whose press no frame has seen asks for a frame first, so a quick click is never lost.
TEST_F(X11InputTest, ButtonsWheelAndQuickClicks) {
    const XEvent release_left = pointer(ButtonRelease, 10, 10, Button1, Button1Mask);
    apply(pointer(ButtonPress, 10, 10, Button1));
    apply(pointer(ButtonPress, 10, 10, Button3));
    EXPECT_TRUE(io().MouseDown[ImGuiMouseButton_Left]);
    EXPECT_TRUE(io().MouseDown[ImGuiMouseButton_Right]);
    EXPECT_TRUE(input_->needs_frame_before(release_left));
    input_->frame_drawn();
    EXPECT_FALSE(input_->needs_frame_before(release_left));
    apply(release_left);
    EXPECT_FALSE(io().MouseDown[ImGuiMouseButton_Left]);

    EXPECT_TRUE(input_->needs_frame_before(pointer(ButtonPress, 10, 10, Button1))) << "clicked again unseen";
    input_->frame_drawn();
    EXPECT_FALSE(input_->needs_frame_before(pointer(ButtonPress, 10, 10, Button1)));

    apply(pointer(ButtonPress, 10, 10, Button4));
    apply(pointer(ButtonRelease, 10, 10, Button4));
    apply(pointer(ButtonPress, 10, 10, Button5));
    apply(pointer(ButtonPress, 10, 10, Button5));
    EXPECT_FLOAT_EQ(io().MouseWheel, -1.0f);
    EXPECT_FALSE(input_->needs_frame_before(pointer(ButtonRelease, 10, 10, Button5)));
}

// Keys land in KeysDown through the key map, modifiers follow the event state and the modifier
// key itself, typed characters queue as text (not with Ctrl), and focus loss releases everything.
TEST_F(X11InputTest, KeysModifiersTextAndFocus) {
    apply(key(KeyPress, XK_Shift_L));
    EXPECT_TRUE(io().KeyShift);
    apply(key(KeyPress, XK_Left, ShiftMask));
    EXPECT_TRUE(key_down(ImGuiKey_LeftArrow));
    EXPECT_TRUE(io().KeyShift);
    EXPECT_TRUE(input_->needs_frame_before(key(KeyRelease, XK_Left, ShiftMask)));
    apply(key(KeyRelease, XK_Shift_L, ShiftMask));
    EXPECT_FALSE(io().KeyShift);

    apply(key(KeyPress, XK_7));
    apply(key(KeyPress, XK_a, ControlMask));
    ASSERT_EQ(io().InputQueueCharacters.Size, 1);
    EXPECT_EQ(io().InputQueueCharacters[0], ImWchar('7'));
    EXPECT_TRUE(key_down(ImGuiKey_A)) << "Ctrl+A reaches ImGui as a key";
    EXPECT_TRUE(io().KeyCtrl);

    apply(key(FocusOut, NoSymbol));
    EXPECT_FALSE(key_down(ImGuiKey_LeftArrow));
    EXPECT_FALSE(io().KeyCtrl);
}

// A modifier let go (or pressed) before any frame saw the key or click made with it asks for a
// frame first, so that frame sees Shift+Up and not a bare Up; with nothing unseen it does not.
TEST_F(X11InputTest, ModifierChangeWaitsForTheKeyPressedWithIt) {
    apply(key(KeyPress, XK_Shift_L));
    input_->frame_drawn();
    EXPECT_FALSE(input_->needs_frame_before(key(KeyRelease, XK_Shift_L, ShiftMask))) << "nothing unseen";
    apply(key(KeyPress, XK_Up, ShiftMask));
    EXPECT_TRUE(input_->needs_frame_before(key(KeyRelease, XK_Shift_L, ShiftMask)));
    input_->frame_drawn();
    apply(pointer(ButtonPress, 10, 10, Button1, ControlMask));
    EXPECT_TRUE(input_->needs_frame_before(key(KeyRelease, XK_Control_L, ControlMask))) << "Ctrl+click resets";
    EXPECT_FALSE(input_->needs_frame_before(key(KeyPress, XK_a, ControlMask))) << "not a modifier";
}

// The server's auto-repeat sends a release and a press with the same time: the key stays down
// for ImGui's own repeat, while the repeated character is still typed.
TEST_F(X11InputTest, AutoRepeatKeepsTheKeyDown) {
    apply(key(KeyPress, XK_8, 0, 100));
    input_->frame_drawn();
    const XEvent release = key(KeyRelease, XK_8, 0, 200);
    const XEvent repeat = key(KeyPress, XK_8, 0, 200);
    EXPECT_FALSE(apply(release, &repeat));
    apply(repeat);
    EXPECT_TRUE(io().KeysDown[release.xkey.keycode]);
    EXPECT_EQ(io().InputQueueCharacters.Size, 2);

    apply(key(KeyRelease, XK_8, 0, 300));
    EXPECT_FALSE(io().KeysDown[release.xkey.keycode]);
}

// Two quick taps of one key between frames would look like one long press: the second press waits
// for a frame that has seen the key go up.
TEST_F(X11InputTest, QuickSecondTapWaitsForAFrame) {
    apply(key(KeyPress, XK_Up, 0, 100));
    input_->frame_drawn();
    apply(key(KeyRelease, XK_Up, 0, 150));
    EXPECT_TRUE(input_->needs_frame_before(key(KeyPress, XK_Up, 0, 200)));
    EXPECT_FALSE(input_->needs_frame_before(key(KeyPress, XK_Down, 0, 200)));
    input_->frame_drawn();
    EXPECT_FALSE(input_->needs_frame_before(key(KeyPress, XK_Up, 0, 200)));
}

} // namespace
