// The Windows editor end to end under wine: stavel.clap loaded with LoadLibrary opens its editor as
// a child of the test's window, draws from its own timer while the test runs the message loop,
// and the test reads the frame back from the child's GL drawable.

#include "editor_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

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

// Long enough for a few timer frames of the editor (30 ms apart) on a loaded machine.
constexpr int settle_ms = 150;

Size pixels_of(Size points, double scale) {
    return {uint32_t(std::lround(points.width * scale)), uint32_t(std::lround(points.height * scale))};
}

using Win32Editor = EditorFixture;

class Win32EditorAtScale : public EditorFixture, public ::testing::WithParamInterface<double> {};

// The backdrop runs from its top colour to its bottom colour over the whole child window, and the
// knob's value arc shows the accent, at size x scale pixels.
TEST_P(Win32EditorAtScale, DrawsBackdropAndAccentAtPhysicalSize) {
    const double scale = GetParam();
    ASSERT_TRUE(open_editor(scale));
    pump(settle_ms);

    const Size expected = pixels_of(default_points, scale);
    EXPECT_EQ(gui_size(), expected);
    ASSERT_NE(child(), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(child(), GWL_STYLE) & WS_CHILD, LONG_PTR(WS_CHILD));
    ASSERT_EQ(child_size(), expected);
    const Image image = capture();
    ASSERT_EQ((Size{image.width, image.height}), expected);

    const std::string name =
        scale == 1.0 ? "win32_editor.png" : "win32_editor_scale" + std::to_string(int(scale * 100)) + ".png";
    EXPECT_TRUE(image.save_png(std::string(STAVEL_ARTIFACT_DIR) + "/" + name));

    // Mid-width, clear of the content on the left and the corner handle on the right.
    const uint32_t x = image.width / 2;
    EXPECT_TRUE(close_to(image.at(x, 0), backdrop_top, gradient_tolerance)) << image.at(x, 0);
    EXPECT_TRUE(close_to(image.at(x, image.height - 1), backdrop_bottom, gradient_tolerance))
        << image.at(x, image.height - 1);
    // The value arc is 2.5 points wide and a few hundred long; its core is pure accent.
    EXPECT_GT(image.count_near(accent, 2), std::size_t(100 * scale));
}

INSTANTIATE_TEST_SUITE_P(Scales, Win32EditorAtScale, ::testing::Values(1.0, 1.5));

// At rest the editor draws nothing: with no input and nothing new to show, its timer leaves the
// window as it is (paint over it from outside and the paint stays). A value the host changes
// brings a frame from the next timer tick, which paints the whole window again.
TEST_F(Win32Editor, DrawsOnlyWhenSomethingChanged) {
    ASSERT_TRUE(open_editor(1.0));
    pump(1200); // past the settling after any input the window got while appearing
    const Rgb magenta{255, 0, 255};
    ASSERT_TRUE(overpaint(magenta));
    ASSERT_TRUE(close_to(capture().at(default_points.width / 2, 0), magenta, 0)) << "the overpaint took";
    pump(settle_ms);
    EXPECT_TRUE(close_to(capture().at(default_points.width / 2, 0), magenta, 0)) << "an idle tick drew a frame";

    const auto* params = instance_->extension<clap::PluginParams>(clap::ext_params);
    ASSERT_NE(params, nullptr);
    clap::ParamInfo amount{};
    ASSERT_TRUE(params->get_info(plugin(), 4, &amount));
    clapfw::hosting::InputEventList events;
    events.add(clapfw::hosting::param_value_event(0, amount.id, 0.3));
    clapfw::hosting::OutputEventList out;
    params->flush(plugin(), events.clap_events(), out.clap_events());

    const auto start = std::chrono::steady_clock::now();
    bool repainted = false;
    while (!repainted && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        pump(5);
        repainted = close_to(capture().at(default_points.width / 2, 0), backdrop_top, gradient_tolerance);
    }
    EXPECT_TRUE(repainted);
    EXPECT_EQ(capture().count_near(magenta, 0), 0u);
}

// Destroy closes the child window; opening again in the same parent works and draws again.
TEST_F(Win32Editor, CloseDestroysTheChildAndReopenDrawsAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(open_editor(1.0));
        pump(settle_ms);
        ASSERT_NE(child(), nullptr);
        const Image image = capture();
        ASSERT_EQ(image.width, default_points.width);
        EXPECT_TRUE(close_to(image.at(image.width / 2, 0), backdrop_top, gradient_tolerance));

        close_editor();
        pump(20);
        EXPECT_EQ(child(), nullptr) << "the child window is destroyed";
    }
}

// Only "win32" embedded is offered; a parent that is not a window makes set_parent fail with no
// window left behind; a host that destroys its window before closing the editor leaves the
// close harmless, and a new parent works afterwards.
TEST_F(Win32Editor, RefusesOtherApisAndSurvivesMissingAndDestroyedParents) {
    EXPECT_FALSE(gui_->is_api_supported(plugin(), clap::window_api_win32, true));
    EXPECT_FALSE(gui_->is_api_supported(plugin(), clap::window_api_x11, false));
    EXPECT_TRUE(gui_->is_api_supported(plugin(), clap::window_api_win32, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui_->get_preferred_api(plugin(), &api, &floating));
    EXPECT_STREQ(api, clap::window_api_win32);
    EXPECT_FALSE(floating);

    ASSERT_TRUE(gui_->create(plugin(), clap::window_api_win32, false));
    clap::Window missing{};
    missing.api = clap::window_api_win32;
    missing.win32 = reinterpret_cast<void*>(uintptr_t(0x7ff0));
    EXPECT_FALSE(gui_->set_parent(plugin(), &missing));
    close_editor();

    const HWND host_window = parent_;
    parent_ = create_parent();
    ASSERT_NE(parent_, nullptr);
    ASSERT_TRUE(open_editor(1.0));
    pump(settle_ms);
    DestroyWindow(parent_);
    pump(settle_ms);
    close_editor();

    parent_ = host_window;
    ASSERT_TRUE(open_editor(1.0));
    pump(settle_ms);
    EXPECT_TRUE(close_to(capture().at(default_points.width / 2, 0), backdrop_top, gradient_tolerance));
}

// The host keeps its shortcuts with the editor open, and the editor's keyboard controls work while
// one of its controls has keyboard focus: Space after a click on a knob reaches the host's window,
// the arrows step that knob, Escape and a click on empty space give the keyboard back, and a
// value typed into a field is committed by Enter, which gives the keyboard back too.
TEST_F(Win32Editor, HostKeepsItsShortcutsWhileFocusedControlsTakeTheirKeys) {
    const auto* params = instance_->extension<clap::PluginParams>(clap::ext_params);
    ASSERT_NE(params, nullptr);
    clap::ParamInfo target{};
    ASSERT_TRUE(params->get_info(plugin(), 3, &target));
    ASSERT_STREQ(target.name, "Target");
    // The editor's edits reach the parameters when the host takes the plug-in's output.
    const auto target_lufs = [&] {
        clapfw::hosting::InputEventList none;
        clapfw::hosting::OutputEventList out;
        params->flush(plugin(), none.clap_events(), out.clap_events());
        double normalised = 0.0;
        EXPECT_TRUE(params->get_value(plugin(), target.id, &normalised));
        return -40.0 + 40.0 * normalised;
    };
    const auto host_got = [&](WPARAM key) {
        const auto& keys = host_key_presses();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // The Target knob and its value field, left in the controls card (grid mode, 980 x 660).
    constexpr int knob_x = 88, knob_y = 487, field_y = 586;

    ASSERT_TRUE(open_editor(1.0));
    pump(settle_ms);
    EXPECT_NE(GetFocus(), child()) << "opening takes no keyboard";
    ASSERT_NEAR(target_lufs(), -14.0, 1e-4);

    const auto focus_on = [&](HWND window) { return pump_until([&] { return GetFocus() == window; }); };
    click(knob_x, knob_y);
    EXPECT_TRUE(focus_on(child())) << "a focused knob holds the keyboard";
    press_key(VK_SPACE, L' ');
    EXPECT_TRUE(host_got(VK_SPACE)) << "Space after a click on a knob";
    // The host takes the edit (flushes) after each step, as it does when the plug-in asks.
    press_key(VK_UP);
    EXPECT_NEAR(target_lufs(), -13.0, 1e-4) << "Up adds 1 LUFS";
    press_key(VK_UP);
    EXPECT_NEAR(target_lufs(), -12.0, 1e-4);
    EXPECT_FALSE(host_got(VK_UP));
    press_key(VK_ESCAPE);
    EXPECT_TRUE(focus_on(parent_)) << "Escape gives the keyboard back";
    press_key(VK_DOWN);
    EXPECT_TRUE(host_got(VK_DOWN));
    EXPECT_NEAR(target_lufs(), -12.0, 1e-4);

    click(knob_x, knob_y);
    ASSERT_TRUE(focus_on(child()));
    click(default_points.width / 2, 640); // empty space, on the hint line
    EXPECT_TRUE(focus_on(parent_)) << "a click on empty space gives the keyboard back";

    click(knob_x, field_y); // a single click on the field starts typing
    EXPECT_TRUE(focus_on(child()));
    host_key_presses().clear();
    for (const wchar_t c : std::wstring(L"-20")) press_key(c == L'-' ? VK_OEM_MINUS : WPARAM('0' + (c - L'0')), c);
    press_key(VK_SPACE, L' '); // typed as well: spaces around a number are allowed
    EXPECT_TRUE(host_key_presses().empty()) << "keys typed into the field stay there";
    press_key(VK_RETURN, L'\r');
    EXPECT_NEAR(target_lufs(), -20.0, 1e-4);
    EXPECT_TRUE(focus_on(parent_)) << "Enter commits and gives the keyboard back";
    press_key(VK_SPACE, L' ');
    EXPECT_TRUE(host_got(VK_SPACE));
}

struct DragCase {
    const char* name;
    double scale;
    bool host_agrees;
    int to_x_px, to_y_px; // where the pointer is dragged, inside the child window
    Size asked_px;        // what the host is asked for
    Size after_px;        // the editor's size afterwards, as get_size and the window report it
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class Win32HandleDrag : public EditorFixture, public ::testing::WithParamInterface<DragCase> {};

// Input through the Win32 backend: dragging the corner handle asks the host for the pointer
// position plus half the handle, at least 900 x 620 points, in pixels; the editor takes the size
// only when the host agrees.
TEST_P(Win32HandleDrag, RequestsSizeThroughTheHost) {
    const DragCase& c = GetParam();
    host_.accept_resize = c.host_agrees;
    ASSERT_TRUE(open_editor(c.scale));
    pump(settle_ms);

    const int handle_x = int(std::lround((default_points.width - handle_half_pt) * c.scale));
    const int handle_y = int(std::lround((default_points.height - handle_half_pt) * c.scale));
    send_motion(handle_x, handle_y, false);
    pump(settle_ms);
    send_button(true, handle_x, handle_y);
    pump(settle_ms);
    send_motion(c.to_x_px, c.to_y_px, true);
    // The editor rests after a slow frame: wait for the request rather than a fixed time.
    for (int waited = 0; waited < 2000 && host_.calls.resize_requests == 0; waited += 10) pump(10);
    pump(settle_ms);
    send_button(false, c.to_x_px, c.to_y_px);
    pump(settle_ms);
    EXPECT_EQ(host_.calls.resize_requests, 1);
    EXPECT_EQ((Size{host_.calls.last_resize_width, host_.calls.last_resize_height}), c.asked_px);

    EXPECT_EQ(gui_size(), c.after_px);
    EXPECT_EQ(child_size(), c.after_px);
    // The frames after the resize fill the new size (they may wait out a slow frame).
    for (int waited = 0; waited < 2000 && capture().width != c.after_px.width; waited += 10) pump(10);
    const Image image = capture();
    ASSERT_EQ((Size{image.width, image.height}), c.after_px);
    // The frame fills the new size: the gradient reaches the new bottom edge.
    EXPECT_TRUE(close_to(image.at(image.width / 2, 0), backdrop_top, gradient_tolerance))
        << image.at(image.width / 2, 0);
    EXPECT_TRUE(close_to(image.at(image.width / 2, image.height - 1), backdrop_bottom, gradient_tolerance))
        << image.at(image.width / 2, image.height - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32HandleDrag,
    ::testing::Values(DragCase{"TowardTopLeftStopsAtMinimum", 1.0, true, 10, 10, {900, 620}, {900, 620}},
                      // (1650, 1200) px at 1.5 is (1100, 800) points; plus half the handle: 1108 x 808.
                      DragCase{"LargerAtScale150", 1.5, true, 1650, 1200, {1662, 1212}, {1662, 1212}},
                      DragCase{"RefusedKeepsStoredSize", 1.0, false, 1100, 800, {1108, 808}, {980, 660}}),
    [](const ::testing::TestParamInfo<DragCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace window::test
