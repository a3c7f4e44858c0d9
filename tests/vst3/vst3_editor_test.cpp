// Stavel.vst3's editor as a Linux DAW drives it: the controller's view embedded in an X11 window
// of the test's own under the window tests' private Xvfb (Mesa's GL), on the host's run loop,
// which the view finds by querying the host's IPlugFrame. The test is the host's GUI thread: its
// run loop calls the timers and descriptor handlers the view registered, and the test reads the
// window's pixels back.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "hosting/plug_frame.h"
#include "hosting/run_loop.h"
#include "screen_image.h"
#include "vst3_fixture.h"
#include "x11_probe.h"
#include "x_server.h"

namespace stavel::test {
namespace {

using vst3::hosting::PlugFrame;
using vst3::hosting::RunLoop;
using window::test::Image;
using window::test::Rgb;
using window::test::Size;

constexpr Size default_points{980, 660};
constexpr Size minimum_points{900, 620};
constexpr double handle_half_points = 8.0; // the editor's corner handle
// The window backdrop's top colour and the accent of the knobs' value arcs (as the .clap's editor
// tests know them), one 8-bit step either way for GL's rounding.
constexpr Rgb backdrop_top{20, 21, 24};
constexpr Rgb accent{255, 1, 96};
constexpr int colour_tolerance = 1;
// A frame under Xvfb and Mesa's software GL takes tens of milliseconds; the first one, with the
// GL set-up, much longer.
constexpr int frame_wait_ms = 5000;

Size pixels_of(Size points, double scale) {
    return {uint32_t(std::lround(points.width * scale)), uint32_t(std::lround(points.height * scale))};
}
Size size_of(const ViewRect& rect) { return {uint32_t(rect.width()), uint32_t(rect.height())}; }
ViewRect rect_of(Size size) { return {0, 0, int32(size.width), int32(size.height)}; }

// An editor frame fills the window: the backdrop at the top, a knob's arc, many colours, and
// none of the parent's black showing through, up to the bottom-right corner.
bool shows_editor(const Image& image, Size size) {
    if (image.width != size.width || image.height != size.height || image.rgb.empty()) return false;
    std::set<uint32_t> colours;
    std::size_t black = 0;
    for (uint32_t y = 0; y < image.height; y += 3) {
        for (uint32_t x = 0; x < image.width; x += 3) {
            const Rgb c = image.at(x, y);
            colours.insert(uint32_t(c.r << 16 | c.g << 8 | c.b));
            black += c.r + c.g + c.b == 0 ? 1 : 0;
        }
    }
    const Rgb corner = image.at(image.width - 1, image.height - 1);
    return colours.size() >= 16 && black == 0 && corner.r + corner.g + corner.b > 0 &&
           window::test::close_to(image.at(image.width / 2, 0), backdrop_top, colour_tolerance) &&
           image.count_near(accent, 2) > 100;
}

// One instance and its editor view, given the host's frame (and through it the run loop).
class Vst3Editor : public Vst3Plugin {
protected:
    void SetUp() override {
        if (window::test::x_display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb) or reached";
        display_ = XOpenDisplay(window::test::x_display().c_str());
        ASSERT_NE(display_, nullptr);
        Vst3Plugin::SetUp();
        if (HasFatalFailure()) return;
        view_ = ComPtr<IPlugView>::adopt(controller().createView(kEditorViewType));
        ASSERT_TRUE(view_);
        ASSERT_EQ(view_->setFrame(frame_.get()), kResultOk);
    }

    void TearDown() override {
        view_.reset();
        Vst3Plugin::TearDown();
        if (!display_) return;
        if (parent_) XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }

    tresult set_scale(double scale) {
        const auto scaling = query<IPlugViewContentScaleSupport>(view_);
        return scaling ? scaling->setContentScaleFactor(float(scale)) : kNoInterface;
    }
    Size view_size() const {
        ViewRect rect{};
        return view_->getSize(&rect) == kResultOk ? size_of(rect) : Size{};
    }

    // The host's window for the view, at the view's size, as hosts open it; black, so that any
    // part the editor leaves undrawn shows.
    void open_parent() {
        const Size size = view_size();
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, size.width, size.height, 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }
    void resize_parent(Size size) {
        XResizeWindow(display_, parent_, size.width, size.height);
        XSync(display_, False);
    }
    tresult attach() { return view_->attached(reinterpret_cast<void*>(parent_), kPlatformTypeX11EmbedWindowID); }

    // The view's window inside the parent; 0 when there is none.
    ::Window child() const {
        XSync(display_, False);
        return window::test::only_child(display_, parent_);
    }
    Size child_size() const {
        XWindowAttributes attributes{};
        const ::Window window = child();
        if (!window || !XGetWindowAttributes(display_, window, &attributes)) return {};
        return {uint32_t(attributes.width), uint32_t(attributes.height)};
    }
    Image capture() const { return window::test::capture_window(display_, child()); }

    // Runs the host's loop until the editor shows a whole frame at `size`.
    bool run_until_shown(Size size) {
        return run_until([&] { return shows_editor(capture(), size); });
    }
    bool run_until(const std::function<bool()>& done, int max_ms = frame_wait_ms) {
        XSync(display_, False); // what the test sent has reached the server
        return run_loop_->run_until(done, max_ms);
    }

    // Pointer events at pixel positions inside the view's window, as the server would send them,
    // each followed by a turn or two of the loop.
    void send_button(bool press, int x, int y) {
        window::test::send_button(display_, child(), press, x, y);
        XSync(display_, False);
        run_loop_->run_for(60);
    }
    void send_motion(int x, int y, bool button_held) {
        window::test::send_motion(display_, child(), x, y, button_held);
        XSync(display_, False);
        run_loop_->run_for(60);
    }

    // While attached: the editor's frame timer (within the .clap's 40 ms frame bound) and its X
    // connection's descriptor.
    void expect_registered() const {
        EXPECT_GE(run_loop_->timer_count(), 1u);
        for (const auto interval : run_loop_->timer_intervals()) EXPECT_LE(interval, 40u);
        ASSERT_EQ(run_loop_->event_handler_count(), 1u);
        struct stat about {};
        const int fd = run_loop_->event_fds().front();
        EXPECT_TRUE(fstat(fd, &about) == 0 && S_ISSOCK(about.st_mode)) << "descriptor " << fd << " is no connection";
        EXPECT_NE(fd, ConnectionNumber(display_)) << "the editor has a connection of its own";
    }
    void expect_nothing_registered() const {
        EXPECT_EQ(run_loop_->timer_count(), 0u);
        EXPECT_EQ(run_loop_->event_handler_count(), 0u);
    }

    Display* display_ = nullptr;
    ::Window parent_ = 0;
    ComPtr<RunLoop> run_loop_ = make_host_object<RunLoop>();
    ComPtr<PlugFrame> frame_ = make_host_object<PlugFrame>(run_loop_.get());
    ComPtr<IPlugView> view_;
};

// One view type, embedded in X11 windows only; it resizes from its own corner handle, never by
// the host's hand (as the .clap's editor).
TEST_F(Vst3Editor, IsAnX11EditorViewAndNoOther) {
    const struct {
        const char* type;
        tresult answer;
    } types[] = {
        {kPlatformTypeX11EmbedWindowID, kResultTrue},
        {kPlatformTypeHWND, kResultFalse},
        {"NSView", kResultFalse},
        {"x11embedwindowid", kResultFalse},
        {"", kResultFalse},
        {nullptr, kResultFalse},
    };
    for (const auto& t : types)
        EXPECT_EQ(view_->isPlatformTypeSupported(t.type), t.answer) << (t.type ? t.type : "(null)");
    EXPECT_EQ(view_->canResize(), kResultFalse);

    for (const char* name : {"", "Editor", "editor ", "parameters", static_cast<const char*>(nullptr)}) {
        const auto other = ComPtr<IPlugView>::adopt(controller().createView(name));
        EXPECT_FALSE(other) << "a view named \"" << (name ? name : "(null)") << "\"";
    }
}

// Sizes are pixels: the points times the content scale, the minimum as well. A factor that is no
// scale is refused and changes nothing.
TEST_F(Vst3Editor, SizesFollowTheContentScale) {
    EXPECT_EQ(view_size(), default_points);
    for (const double scale : {1.5, 2.0, 1.0}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(set_scale(scale), kResultOk);
        EXPECT_EQ(view_size(), pixels_of(default_points, scale));

        // The host may propose any size: the view holds its own.
        for (const Size proposed : {Size{100, 100}, Size{0, 0}, pixels_of({1200, 800}, scale)}) {
            ViewRect rect = rect_of(proposed);
            EXPECT_EQ(view_->checkSizeConstraint(&rect), kResultOk);
            EXPECT_EQ(size_of(rect), pixels_of(default_points, scale)) << "proposed " << proposed;
        }
    }
    for (const float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        EXPECT_NE(set_scale(bad), kResultOk) << bad;
        EXPECT_EQ(view_size(), default_points);
    }
}

class Vst3EditorAtScale : public Vst3Editor, public ::testing::WithParamInterface<double> {};

// Attached, the editor runs on the host's loop and draws into its own child window at the view's
// size; removed, its window, timer and descriptor are gone and the loop calls nothing of it; a
// second attachment works as the first.
TEST_P(Vst3EditorAtScale, DrawsOnTheHostRunLoopUntilRemoved) {
    const double scale = GetParam();
    ASSERT_EQ(set_scale(scale), kResultOk);
    const Size size = pixels_of(default_points, scale);
    ASSERT_EQ(view_size(), size);
    open_parent();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first attachment" : "attached again after removal");
        ASSERT_EQ(attach(), kResultOk);
        expect_registered();
        ASSERT_NE(child(), ::Window(0));
        EXPECT_EQ(child_size(), size);
        EXPECT_TRUE(run_until_shown(size));
        if (round == 0) {
            const std::string name = "vst3_editor_scale" + std::to_string(int(scale * 100)) + ".png";
            EXPECT_TRUE(capture().save_png(std::string(STAVEL_ARTIFACT_DIR) + "/" + name));
        }

        ASSERT_EQ(view_->removed(), kResultOk);
        EXPECT_EQ(child(), ::Window(0));
        expect_nothing_registered();
        EXPECT_EQ(run_loop_->run_for(100), 0);
    }
    EXPECT_TRUE(frame_->resize_requests().empty());
}

// A host that tries to resize the view on its own is told the view's size: checkSizeConstraint
// answers it, onSize takes it and refuses any other, and the editor's window stays as it was.
TEST_P(Vst3EditorAtScale, HoldsItsSizeAgainstTheHost) {
    const double scale = GetParam();
    ASSERT_EQ(set_scale(scale), kResultOk);
    open_parent();
    ASSERT_EQ(attach(), kResultOk);
    const Size size = pixels_of(default_points, scale);
    ASSERT_TRUE(run_until_shown(size));

    for (const Size proposed : {pixels_of({1100, 760}, scale), Size{100, 100}}) {
        SCOPED_TRACE(::testing::Message() << "proposed " << proposed);
        ViewRect rect = rect_of(proposed);
        ASSERT_EQ(view_->checkSizeConstraint(&rect), kResultOk);
        EXPECT_EQ(size_of(rect), size);
        EXPECT_EQ(view_->onSize(&rect), kResultOk);
        ViewRect other = rect_of(proposed);
        EXPECT_EQ(view_->onSize(&other), kResultFalse);
        EXPECT_EQ(child_size(), size);
        EXPECT_EQ(view_size(), size);
    }
    EXPECT_EQ(set_scale(scale + 0.5), kResultFalse) << "an open editor keeps its scale";
    EXPECT_EQ(view_size(), size);
    EXPECT_TRUE(frame_->resize_requests().empty()) << "the host's own resize came back as a request";
    EXPECT_EQ(view_->removed(), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(Scales, Vst3EditorAtScale, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& p) {
                             return "Scale" + std::to_string(int(p.param * 100));
                         });

struct DragCase {
    const char* name;
    double scale;
    bool host_agrees;
    int to_x_px, to_y_px; // where the corner handle is dragged, inside the view's window
    Size asked_px;        // the size resizeView is asked for: the pointer plus half the handle
    Size after_px;        // the view's size afterwards
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class Vst3EditorDrag : public Vst3Editor, public ::testing::WithParamInterface<DragCase> {};

// Dragging the editor's corner handle asks the host through IPlugFrame::resizeView, once; a host
// that agrees resizes its window and calls onSize from inside the request, and the editor takes
// the size; a host that refuses leaves it as it was.
TEST_P(Vst3EditorDrag, AsksTheFrameToResize) {
    const DragCase& c = GetParam();
    frame_->set_resize_handler([&](IPlugView& view, ViewRect& size) {
        if (!c.host_agrees) return kResultFalse;
        resize_parent(size_of(size));
        return view.onSize(&size);
    });
    ASSERT_EQ(set_scale(c.scale), kResultOk);
    open_parent();
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_TRUE(run_until_shown(pixels_of(default_points, c.scale)));

    const int handle_x = int(std::lround((default_points.width - handle_half_points) * c.scale));
    const int handle_y = int(std::lround((default_points.height - handle_half_points) * c.scale));
    send_motion(handle_x, handle_y, false);
    send_button(true, handle_x, handle_y);
    send_motion(c.to_x_px, c.to_y_px, true);
    EXPECT_TRUE(run_until([&] { return !frame_->resize_requests().empty(); }));
    send_button(false, c.to_x_px, c.to_y_px);
    run_loop_->run_for(100);

    ASSERT_EQ(frame_->resize_requests().size(), 1u);
    const PlugFrame::RequestedSize& request = frame_->resize_requests().front();
    EXPECT_EQ(size_of(request.size), c.asked_px);
    EXPECT_EQ(request.answer, c.host_agrees ? kResultOk : kResultFalse);
    EXPECT_EQ(view_size(), c.after_px);
    EXPECT_EQ(child_size(), c.after_px);
    if (c.host_agrees) { EXPECT_TRUE(run_until_shown(c.after_px)); }
    EXPECT_EQ(view_->removed(), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Vst3EditorDrag,
    ::testing::Values(DragCase{"Larger", 1.0, true, 1092, 692, {1100, 700}, {1100, 700}},
                      DragCase{"TowardTopLeftStopsAtMinimum", 1.0, true, 10, 10, {900, 620}, {900, 620}},
                      // (2184, 1384) px at 2 is (1092, 692) points; plus half the handle: 1100 x 700.
                      DragCase{"LargerAtScale200", 2.0, true, 2184, 1384, {2200, 1400}, {2200, 1400}},
                      DragCase{"RefusedKeepsTheSize", 1.0, false, 1100, 800, {1108, 808}, {980, 660}}),
    [](const ::testing::TestParamInfo<DragCase>& test) { return std::string(test.param.name); });

// Without a way to run on the host's loop, or in a window of another kind, the view does not
// attach, and leaves nothing behind; the frames it was given back are released; with the run
// loop's frame it then attaches.
TEST_F(Vst3Editor, RefusesToAttachWithoutARunLoopOrAnX11Window) {
    open_parent();
    const auto frame_without_loop = make_host_object<PlugFrame>();
    const struct {
        const char* name;
        IPlugFrame* frame;
        const char* type;
    } refusals[] = {
        {"another platform type", frame_.get(), kPlatformTypeHWND},
        {"no platform type", frame_.get(), nullptr},
        {"no frame", nullptr, kPlatformTypeX11EmbedWindowID},
        {"a frame without a run loop", frame_without_loop.get(), kPlatformTypeX11EmbedWindowID},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(view_->setFrame(r.frame), kResultOk);
        EXPECT_EQ(view_->attached(reinterpret_cast<void*>(parent_), r.type), kResultFalse);
        EXPECT_EQ(child(), ::Window(0));
        expect_nothing_registered();
    }
    ASSERT_EQ(view_->setFrame(frame_.get()), kResultOk);
    EXPECT_EQ(frame_without_loop->references(), 1u) << "the view kept the frame it was given before";
    ASSERT_EQ(attach(), kResultOk);
    expect_registered();
    EXPECT_TRUE(run_until_shown(default_points));
    EXPECT_EQ(view_->removed(), kResultOk);
}

// The host releases the view, after removed() or (a host that forgot) while still attached:
// nothing of it is left in the run loop or the host's window, and the frame and the run loop are
// back to the references the host holds.
TEST_F(Vst3Editor, ReleasedViewLeavesNothingBehind) {
    open_parent();
    for (const bool removed_first : {true, false}) {
        SCOPED_TRACE(removed_first ? "removed, then released" : "released while attached");
        if (!view_) {
            view_ = ComPtr<IPlugView>::adopt(controller().createView(kEditorViewType));
            ASSERT_TRUE(view_);
            ASSERT_EQ(view_->setFrame(frame_.get()), kResultOk);
        }
        ASSERT_EQ(attach(), kResultOk);
        EXPECT_TRUE(run_until_shown(default_points));
        if (removed_first) { EXPECT_EQ(view_->removed(), kResultOk); }
        view_.reset();

        expect_nothing_registered();
        EXPECT_EQ(child(), ::Window(0));
        EXPECT_EQ(frame_->references(), 1u);
        EXPECT_EQ(run_loop_->references(), 2u); // the test's and the frame's
        EXPECT_EQ(run_loop_->run_for(100), 0);
    }
}

} // namespace
} // namespace stavel::test
