// The editor window end to end: stavel.clap loaded with dlopen opens its editor in a real X11
// window under Xvfb with Mesa's GL, and the test reads the pixels back.

#include "window_fixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace window::test {
namespace {

// The window backdrop's gradient ends and the accent of the knob arc.
constexpr Rgb backdrop_top{20, 21, 24};
constexpr Rgb backdrop_bottom{14, 15, 17};
constexpr Rgb accent{255, 1, 96};
// Half a point of the 8-bit gradient per row and GL's rounding: 1 step either way.
constexpr int gradient_tolerance = 1;

constexpr Size default_points{980, 660};
constexpr double handle_half_pt = 8.0;

Size pixels_of(Size points, double scale) {
    return {uint32_t(std::lround(points.width * scale)), uint32_t(std::lround(points.height * scale))};
}

using EditorWindow = EditorWindowFixture;

class EditorWindowAtScale : public EditorWindowFixture, public ::testing::WithParamInterface<double> {};

// The backdrop runs from its top colour to its bottom colour over the whole window, and the
// knob's value arc shows the accent, at the host's pixel density.
TEST_P(EditorWindowAtScale, DrawsBackdropAndAccentAtPhysicalSize) {
    const double scale = GetParam();
    ASSERT_TRUE(open_editor(scale));
    tick(3);

    const Size expected = pixels_of(default_points, scale);
    EXPECT_EQ(gui_size(), expected);
    ASSERT_EQ(child_size(), expected);
    const Image image = capture();
    ASSERT_EQ(image.width, expected.width);

    const std::string name =
        scale == 1.0 ? "editor_window.png" : "editor_window_scale" + std::to_string(int(scale * 100)) + ".png";
    EXPECT_TRUE(image.save_png(std::string(STAVEL_ARTIFACT_DIR) + "/" + name));

    // Mid-width, clear of the content on the left and the corner handle on the right.
    const uint32_t x = image.width / 2;
    EXPECT_TRUE(close_to(image.at(x, 0), backdrop_top, gradient_tolerance)) << image.at(x, 0);
    EXPECT_TRUE(close_to(image.at(x, image.height - 1), backdrop_bottom, gradient_tolerance))
        << image.at(x, image.height - 1);
    // The value arc is 2.5 points wide and a few hundred long; its core is pure accent.
    EXPECT_GT(image.count_near(accent, 2), std::size_t(100 * scale));
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorWindowAtScale, ::testing::Values(1.0, 1.5));

// While the Amount knob is dragged its value shows right of the knob, level with it: the field
// under the knob, which shows the same value, stays in view (knob_drag_*.png in artifacts/).
TEST_P(EditorWindowAtScale, DragTooltipSitsBesideTheKnob) {
    const double scale = GetParam();
    const auto px = [&](double points) { return int(std::lround(points * scale)); };
    // The Amount knob's centre and its field's, in points (grid mode, 980 x 660).
    constexpr double knob_x = 252.0, knob_y = 512.0, knob_half = 36.0, field_y = 586.0;
    ASSERT_TRUE(open_editor(scale));
    const auto* params = instance_->extension<clap::PluginParams>(clap::ext_params);
    ASSERT_NE(params, nullptr);
    const auto host_takes_edits = [&] {
        clapfw::hosting::InputEventList none;
        clapfw::hosting::OutputEventList out;
        params->flush(plugin(), none.clap_events(), out.clap_events());
    };
    send_motion(px(knob_x), px(knob_y), false);
    tick(25); // past the double-click time
    const Image before = capture();
    send_button(true, px(knob_x), px(knob_y));
    tick();
    for (int step = 1; step <= 4; ++step) {
        send_motion(px(knob_x), px(knob_y + 5.0 * step), true);
        tick();
        host_takes_edits();
    }
    tick(3);
    const Image during = capture();
    send_button(false, px(knob_x), px(knob_y + 20.0));
    tick(2);
    const std::string name =
        scale == 1.0 ? "knob_drag.png" : "knob_drag_scale" + std::to_string(int(scale * 100)) + ".png";
    EXPECT_TRUE(during.save_png(std::string(STAVEL_ARTIFACT_DIR) + "/" + name));

    const auto changed_in = [&](double x0, double y0, double x1, double y1) {
        std::size_t n = 0;
        for (int y = px(y0); y < px(y1); ++y)
            for (int x = px(x0); x < px(x1); ++x)
                n += close_to(before.at(uint32_t(x), uint32_t(y)), during.at(uint32_t(x), uint32_t(y)), 2) ? 0 : 1;
        return n;
    };
    EXPECT_GT(changed_in(knob_x + knob_half, knob_y - 8.0, knob_x + knob_half + 40.0, knob_y + 8.0), 100u)
        << "the tooltip right of the knob";
    // The field's frame keeps its edges: only its digits change, not a tooltip over it.
    EXPECT_EQ(changed_in(knob_x - 29.0, field_y - 13.0, knob_x - 22.0, field_y + 13.0), 0u) << "the field is covered";
}

// Opening registers one timer within the 40 ms frame bound and the X connection's descriptor;
// closing unregisters both; a second opening works the same and draws again. This is also the
// cycle the leak check runs under valgrind.
TEST_F(EditorWindow, OpenCloseReopenRegistersAndUnregisters) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(open_editor(1.0));
        ASSERT_EQ(host_.timers.size(), 1u);
        EXPECT_LE(host_.timers.begin()->second, 40u);
        ASSERT_EQ(host_.fds.size(), 1u);
        EXPECT_EQ(host_.fds.begin()->second, uint32_t(clap::fd_read));
        tick(2);
        const Image image = capture();
        ASSERT_EQ(image.width, default_points.width);
        EXPECT_TRUE(close_to(image.at(image.width / 2, 0), backdrop_top, gradient_tolerance));

        close_editor();
        EXPECT_TRUE(host_.timers.empty());
        EXPECT_TRUE(host_.fds.empty());
        EXPECT_EQ(child(), ::Window(0)) << "the child window is destroyed";
    }
}

// At rest the editor draws nothing: with no input and nothing new to show, timer ticks leave the
// window as it is (paint over it from outside and the paint stays). A value the host changes
// brings one frame on the next tick, which paints the whole window again.
TEST_F(EditorWindow, DrawsOnlyWhenSomethingChanged) {
    ASSERT_TRUE(open_editor(1.0));
    tick(40); // past the settling after the pointer entered the window
    GC gc = XCreateGC(display_, child(), 0, nullptr);
    XSetForeground(display_, gc, 0xff00ffUL);
    XFillRectangle(display_, child(), gc, 0, 0, default_points.width, default_points.height);
    XFreeGC(display_, gc);
    const Rgb magenta{255, 0, 255};
    ASSERT_TRUE(close_to(capture().at(default_points.width / 2, 0), magenta, 0)) << "the overpaint took";
    tick(3);
    EXPECT_TRUE(close_to(capture().at(default_points.width / 2, 0), magenta, 0)) << "an idle tick drew a frame";

    const auto* params = instance_->extension<clap::PluginParams>(clap::ext_params);
    ASSERT_NE(params, nullptr);
    clap::ParamInfo amount{};
    ASSERT_TRUE(params->get_info(plugin(), 4, &amount));
    clapfw::hosting::InputEventList events;
    events.add(clapfw::hosting::param_value_event(0, amount.id, 0.3));
    clapfw::hosting::OutputEventList out;
    params->flush(plugin(), events.clap_events(), out.clap_events());
    tick();
    const Image image = capture();
    EXPECT_TRUE(close_to(image.at(image.width / 2, 0), backdrop_top, gradient_tolerance))
        << image.at(image.width / 2, 0);
    EXPECT_EQ(image.count_near(magenta, 0), 0u);
}

// Pointer movement draws only where it changes what is shown: moving over empty space leaves the
// window as it was (an overpaint stays), moving onto a knob changes the hint line and draws.
TEST_F(EditorWindow, PointerMovementDrawsOnlyWhenItChangesWhatIsShown) {
    ASSERT_TRUE(open_editor(1.0));
    send_motion(560, 18, false); // the header, between its two groups
    tick(40);                    // past the settling after input
    const Rgb magenta{255, 0, 255};
    const auto overpaint = [&] {
        GC gc = XCreateGC(display_, child(), 0, nullptr);
        XSetForeground(display_, gc, 0xff00ffUL);
        XFillRectangle(display_, child(), gc, 0, 0, default_points.width, default_points.height);
        XFreeGC(display_, gc);
        XSync(display_, False);
    };
    overpaint();
    for (int x = 540; x <= 600; x += 10) {
        send_motion(x, 18, false);
        tick();
    }
    tick(3);
    EXPECT_TRUE(close_to(capture().at(default_points.width / 2, 0), magenta, 0)) << "moving over empty space drew";

    constexpr int knob_x = 88, knob_y = 487; // Target, in the controls card
    send_motion(knob_x, knob_y, false);
    EXPECT_TRUE(tick_until([&] { return capture().count_near(magenta, 0) == 0; })) << "the hover on a knob draws";
}

// X reports a bad window as an error whose default handler ends the process. A parent id that
// does not exist makes set_parent fail with nothing left registered; a host that destroys its
// window before the editor's leaves frames and the close harmless.
TEST_F(EditorWindow, SurvivesMissingAndDestroyedParents) {
    ASSERT_TRUE(gui_->create(plugin(), clap::window_api_x11, false));
    clap::Window missing{};
    missing.api = clap::window_api_x11;
    missing.x11 = parent_ + 0x1000; // ids near ours belong to this connection and are unused
    EXPECT_FALSE(gui_->set_parent(plugin(), &missing));
    EXPECT_TRUE(host_.timers.empty());
    EXPECT_TRUE(host_.fds.empty());
    close_editor();

    // Destroyed before the editor, with frames in between and without.
    for (const int frames_after : {2, 0}) {
        SCOPED_TRACE(frames_after);
        ASSERT_TRUE(open_editor(1.0));
        tick();
        XDestroyWindow(display_, parent_);
        XSync(display_, False);
        tick(frames_after);
        close_editor();
        EXPECT_TRUE(host_.timers.empty());
        EXPECT_TRUE(host_.fds.empty());
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1200, 800, 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }

    // A new parent still works afterwards.
    ASSERT_TRUE(open_editor(1.0));
    tick();
    EXPECT_TRUE(close_to(capture().at(default_points.width / 2, 0), backdrop_top, gradient_tolerance));
}

// The host keeps its shortcuts with the editor open: keys under the pointer pass through to the
// host's window unless a control of the editor has keyboard focus, and then only the keys that
// control uses stay (Space still reaches the host, the arrows step the knob). Escape, and Enter
// after typing a value, give the keyboard back.
TEST_F(EditorWindow, HostKeepsItsShortcutsWhileFocusedControlsTakeTheirKeys) {
    const auto* params = instance_->extension<clap::PluginParams>(clap::ext_params);
    ASSERT_NE(params, nullptr);
    clap::ParamInfo target{};
    ASSERT_TRUE(params->get_info(plugin(), 3, &target));
    ASSERT_STREQ(target.name, "Target");
    const auto target_lufs = [&] {
        clapfw::hosting::InputEventList none;
        clapfw::hosting::OutputEventList out;
        params->flush(plugin(), none.clap_events(), out.clap_events());
        double normalised = 0.0;
        EXPECT_TRUE(params->get_value(plugin(), target.id, &normalised));
        return -40.0 + 40.0 * normalised;
    };
    const auto got = [](const std::vector<KeySym>& keys, KeySym sym) {
        return std::find(keys.begin(), keys.end(), sym) != keys.end();
    };
    // The Target knob and its value field, left in the controls card (grid mode, 980 x 660).
    constexpr int knob_x = 88, knob_y = 487, field_y = 586;

    ASSERT_TRUE(open_editor(1.0));
    tick(3);
    EXPECT_NE(input_focus(), child()) << "opening takes no keyboard";
    press_key(XK_space);
    EXPECT_TRUE(got(parent_key_presses(), XK_space)) << "nothing focused: keys pass through";

    const auto focus_is_child = [&](bool wanted) {
        return tick_until([&] { return (input_focus() == child()) == wanted; });
    };
    click(knob_x, knob_y);
    EXPECT_TRUE(focus_is_child(true)) << "a focused knob holds the keyboard";
    press_key(XK_space);
    // The host takes the edit (flushes) after each step, as it does when the plug-in asks.
    press_key(XK_Up);
    EXPECT_NEAR(target_lufs(), -13.0, 1e-4) << "Up adds 1 LUFS";
    press_key(XK_Up);
    EXPECT_NEAR(target_lufs(), -12.0, 1e-4);
    auto keys = parent_key_presses();
    EXPECT_TRUE(got(keys, XK_space)) << "Space after a click on a knob";
    EXPECT_FALSE(got(keys, XK_Up));
    press_key(XK_Escape);
    EXPECT_TRUE(focus_is_child(false)) << "Escape gives the keyboard back";
    press_key(XK_Down);
    EXPECT_TRUE(got(parent_key_presses(), XK_Down));
    EXPECT_NEAR(target_lufs(), -12.0, 1e-4);

    click(knob_x, knob_y);
    ASSERT_TRUE(focus_is_child(true));
    click(490, 640); // empty space, on the hint line
    EXPECT_TRUE(focus_is_child(false)) << "a click on empty space gives the keyboard back";

    click(knob_x, field_y); // a single click on the field starts typing
    EXPECT_TRUE(focus_is_child(true));
    for (const KeySym sym : {XK_minus, XK_2, XK_0}) press_key(sym);
    press_key(XK_Return);
    EXPECT_TRUE(parent_key_presses().empty()) << "keys typed into the field stay there";
    EXPECT_NEAR(target_lufs(), -20.0, 1e-4);
    EXPECT_TRUE(focus_is_child(false)) << "Enter commits and gives the keyboard back";
    press_key(XK_space);
    EXPECT_TRUE(got(parent_key_presses(), XK_space));
}

// Keys as fingers press them, with no frame in between: Shift and Up together step the focused
// knob by 0.1, and a number typed on it goes into its field, all of it kept from the host.
TEST_F(EditorWindow, ModifierWithItsKeyAndNumbersTypedOnAKnobReachIt) {
    const auto* params = instance_->extension<clap::PluginParams>(clap::ext_params);
    ASSERT_NE(params, nullptr);
    const auto target_lufs = [&] {
        clapfw::hosting::InputEventList none;
        clapfw::hosting::OutputEventList out;
        params->flush(plugin(), none.clap_events(), out.clap_events());
        clap::ParamInfo target{};
        EXPECT_TRUE(params->get_info(plugin(), 3, &target));
        double normalised = 0.0;
        EXPECT_TRUE(params->get_value(plugin(), target.id, &normalised));
        return -40.0 + 40.0 * normalised;
    };
    constexpr int knob_x = 88, knob_y = 487; // Target
    ASSERT_TRUE(open_editor(1.0));
    tick(3);
    click(knob_x, knob_y);
    ASSERT_TRUE(tick_until([&] { return input_focus() == child(); }));

    send_key(XK_Shift_L, true, 0, 2000);
    send_key(XK_Up, true, ShiftMask, 2001);
    send_key(XK_Up, false, ShiftMask, 2040);
    send_key(XK_Shift_L, false, ShiftMask, 2041);
    EXPECT_TRUE(tick_until([&] { return std::fabs(target_lufs() - -13.9) < 1e-4; })) << target_lufs();
    // Shift seen by a frame of its own, then let go before Up is.
    send_key(XK_Shift_L, true, 0, 2100);
    tick(2);
    send_key(XK_Up, true, ShiftMask, 2101);
    send_key(XK_Shift_L, false, ShiftMask, 2140);
    send_key(XK_Up, false, 0, 2141);
    EXPECT_TRUE(tick_until([&] { return std::fabs(target_lufs() - -13.8) < 1e-4; })) << target_lufs();

    unsigned long time_ms = 3000;
    for (const KeySym sym : {XK_minus, XK_2, XK_5}) {
        send_key(sym, true, 0, time_ms++);
        send_key(sym, false, 0, time_ms++);
    }
    tick(3);
    press_key(XK_Return);
    EXPECT_TRUE(tick_until([&] { return std::fabs(target_lufs() - -25.0) < 1e-4; })) << target_lufs();
    for (const KeySym sym : parent_key_presses())
        EXPECT_TRUE(sym == XK_Shift_L) << "the host got " << XKeysymToString(sym);
}

struct DragCase {
    const char* name;
    double scale;
    bool host_agrees;
    int to_x_px, to_y_px; // where the pointer is dragged, inside the child window
    Size asked_px;        // what the host is asked for
    Size after_px;        // the editor's size afterwards, as get_size and the window report it
};

// Named in test output by its name alone (gtest would otherwise print the record's raw bytes).
void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class HandleDrag : public EditorWindowFixture, public ::testing::WithParamInterface<DragCase> {};

// Dragging the corner handle asks the host, in the next frame, for the pointer position plus half
// the handle, at least 900 x 620 points, in pixels; the editor takes the size only when the host
// agrees, and a refused request is not repeated while the pointer rests.
TEST_P(HandleDrag, RequestsSizeFromThePointer) {
    const DragCase& c = GetParam();
    host_.accept_resize = c.host_agrees;
    bool confirmed_inside_request = false;
    if (c.host_agrees) // as many hosts do: confirm the new size from inside the request
        host_.during_resize = [&](uint32_t w, uint32_t h) {
            confirmed_inside_request = gui_->set_size(plugin(), w, h);
        };
    ASSERT_TRUE(open_editor(c.scale));
    tick();

    const int handle_x = int(std::lround((default_points.width - handle_half_pt) * c.scale));
    const int handle_y = int(std::lround((default_points.height - handle_half_pt) * c.scale));
    send_motion(handle_x, handle_y, false);
    tick();
    send_button(true, handle_x, handle_y);
    tick();
    send_motion(c.to_x_px, c.to_y_px, true);
    // The drag writes the request; the next frame carries it out.
    EXPECT_TRUE(tick_until([&] { return host_.calls.resize_requests > 0; }));
    EXPECT_EQ(host_.calls.resize_requests, 1);
    EXPECT_EQ((Size{host_.calls.last_resize_width, host_.calls.last_resize_height}), c.asked_px);
    EXPECT_EQ(confirmed_inside_request, c.host_agrees);
    EXPECT_EQ(host_.calls.mark_dirty, c.host_agrees ? 1 : 0); // the saved size changed

    tick(3); // pointer at rest: nothing more is asked
    send_button(false, c.to_x_px, c.to_y_px);
    tick(3);
    EXPECT_EQ(host_.calls.resize_requests, 1);

    EXPECT_EQ(gui_size(), c.after_px);
    EXPECT_EQ(child_size(), c.after_px);
    // The frames after the resize fill the new size (they may wait out a slow frame).
    // Under load a capture just after the resize can still show the top edge in the bottom colour,
    // before the first whole frame at the new size lands, so both edges are waited for.
    tick_until([&] {
        const Image shown = capture();
        return shown.width == c.after_px.width &&
               close_to(shown.at(shown.width / 2, 0), backdrop_top, gradient_tolerance) &&
               close_to(shown.at(shown.width / 2, shown.height - 1), backdrop_bottom, gradient_tolerance);
    });
    const Image image = capture();
    ASSERT_EQ((Size{image.width, image.height}), c.after_px);
    // The frame fills the new size: the gradient reaches the new bottom edge.
    EXPECT_TRUE(close_to(image.at(image.width / 2, 0), backdrop_top, gradient_tolerance))
        << image.at(image.width / 2, 0);
    EXPECT_TRUE(close_to(image.at(image.width / 2, image.height - 1), backdrop_bottom, gradient_tolerance))
        << image.at(image.width / 2, image.height - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleDrag,
    ::testing::Values(DragCase{"TowardTopLeftStopsAtMinimum", 1.0, true, 10, 10, {900, 620}, {900, 620}},
                      DragCase{"MinimumAtScale150", 1.5, true, 10, 10, {1350, 930}, {1350, 930}},
                      // (1650, 1200) px at 1.5 is (1100, 800) points; plus half the handle: 1108 x 808.
                      DragCase{"LargerAtScale150", 1.5, true, 1650, 1200, {1662, 1212}, {1662, 1212}},
                      DragCase{"RefusedKeepsStoredSize", 1.0, false, 1100, 800, {1108, 808}, {980, 660}}),
    [](const ::testing::TestParamInfo<DragCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace window::test
