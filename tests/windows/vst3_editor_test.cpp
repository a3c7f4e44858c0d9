// The Windows Stavel.vst3's editor as a Windows DAW embeds it: the bundle loaded through our VST 3
// hosting layer, the controller's view attached to an HWND of the test's own at the host's content
// scale, the thread's message loop running (the editor's own window timer drives it; Windows hosts
// offer no run loop), the host's and the editor's resizes, and the view removed, attached again
// and released.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "hosting/bundle.h"
#include "hosting/host_application.h"
#include "hosting/instance.h"
#include "hosting/plug_frame.h"
#include "screen_image.h"

namespace window::test {
namespace {

using namespace vst3;
using namespace vst3::hosting;

constexpr wchar_t parent_class[] = L"StavelVst3TestHostWindow";
constexpr Size default_points{980, 660};
constexpr Size minimum_points{900, 620};
constexpr double handle_half_points = 8.0; // the editor's corner handle
// Each input step gets a frame of its own even when frames are slow (the backend reads the
// pointer from the system when a frame starts).
constexpr int settle_ms = 150;

Size pixels_of(Size points, double scale) {
    return {uint32_t(std::lround(points.width * scale)), uint32_t(std::lround(points.height * scale))};
}
Size size_of(const ViewRect& rect) { return {uint32_t(rect.width()), uint32_t(rect.height())}; }
ViewRect rect_of(Size size) { return {0, 0, int32(size.width), int32(size.height)}; }

// Runs the thread's message loop for `milliseconds`, as a host's GUI thread does. Timer messages
// come whenever a timer is due, so with slow frames the queue is never empty: the deadline is
// checked after every message.
void pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        MSG message;
        while (std::chrono::steady_clock::now() < end && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left), QS_ALLINPUT);
    }
}

bool pump_until(const std::function<bool()>& done, int max_milliseconds = 3000) {
    for (int waited = 0; waited < max_milliseconds && !done(); waited += 10) pump(10);
    return done();
}

// One host window for the whole program, as a host keeps its main window (wine takes seconds to
// destroy a shown top-level window with no window manager), large enough for every size asked.
HWND host_window() {
    static HWND window = nullptr;
    if (window && IsWindow(window)) return window;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = parent_class;
    RegisterClassExW(&window_class);
    window = CreateWindowExW(0, parent_class, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 2000,
                             1500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return window;
}

Size client_size(HWND window) {
    RECT rect{};
    if (!window || !GetClientRect(window, &rect)) return {};
    return {uint32_t(rect.right - rect.left), uint32_t(rect.bottom - rect.top)};
}

class Vst3Editor : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ = host_window();
        ASSERT_NE(parent_, nullptr);
        // The host's window is the active one, as a DAW's is: the editor's backend reads the
        // pointer only while its window is.
        SetForegroundWindow(parent_);
        SetFocus(parent_);
        bundle_ = std::make_unique<Bundle>(STAVEL_VST3_PATH);
        ASSERT_NE(bundle_->factory(), nullptr) << bundle_->error();
        const auto class_id = find_class(*bundle_->factory());
        ASSERT_TRUE(class_id);
        instance_ = std::make_unique<Instance>(*bundle_->factory(), *class_id, host_.get());
        ASSERT_TRUE(instance_->ok()) << instance_->error();
        view_ = ComPtr<IPlugView>::adopt(instance_->controller().createView(kEditorViewType));
        ASSERT_TRUE(view_);
        ASSERT_EQ(view_->setFrame(frame_.get()), kResultOk);
    }
    void TearDown() override {
        view_.reset();
        instance_.reset();
        bundle_.reset();
        pump(10);
    }

    tresult set_scale(double scale) {
        const auto scaling = query<IPlugViewContentScaleSupport>(view_);
        return scaling ? scaling->setContentScaleFactor(float(scale)) : kNoInterface;
    }
    Size view_size() const {
        ViewRect rect{};
        return view_->getSize(&rect) == kResultOk ? size_of(rect) : Size{};
    }
    tresult attach() { return view_->attached(parent_, kPlatformTypeHWND); }
    HWND child() const { return GetWindow(parent_, GW_CHILD); }

    // The pointer, in pixels inside the editor's window, as the system reports it: put where the
    // backend reads it, then told to the window.
    void send_motion(int x, int y, bool button_held) {
        POINT screen{x, y};
        ClientToScreen(child(), &screen);
        SetCursorPos(screen.x, screen.y);
        SendMessageW(child(), WM_MOUSEMOVE, button_held ? MK_LBUTTON : 0, MAKELPARAM(x, y));
        pump(settle_ms);
    }
    void send_button(bool down, int x, int y) {
        SendMessageW(child(), down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, MAKELPARAM(x, y));
        pump(settle_ms);
    }

    HWND parent_ = nullptr;
    std::unique_ptr<Bundle> bundle_;
    ComPtr<HostApplication> host_ = make_host_object<HostApplication>();
    std::unique_ptr<Instance> instance_;
    ComPtr<PlugFrame> frame_ = make_host_object<PlugFrame>(); // no run loop on Windows
    ComPtr<IPlugView> view_;
};

class Vst3EditorAtScale : public Vst3Editor, public ::testing::WithParamInterface<double> {};

// An HWND editor: at the content scale the host sets, a child of the host's window at the view's
// size, which it holds against the host's proposals (it resizes from its own corner handle);
// removed, the child is gone; a second attachment works as the first; released, the view lets go
// of the frame.
TEST_P(Vst3EditorAtScale, EmbedsAsAChildOfTheHostHwnd) {
    const double scale = GetParam();
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view_->canResize(), kResultFalse);
    ASSERT_EQ(set_scale(scale), kResultOk);
    const Size size = pixels_of(default_points, scale);
    EXPECT_EQ(view_size(), size);

    EXPECT_EQ(view_->attached(parent_, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(child(), nullptr);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first attachment" : "attached again after removal");
        ASSERT_EQ(attach(), kResultOk);
        pump(300);
        const HWND editor = child();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(IsWindowVisible(editor));
        EXPECT_EQ(client_size(editor), view_size());

        if (round == 0) {
            for (const Size proposed : {Size{100, 100}, pixels_of({1100, 760}, scale)}) {
                ViewRect rect = rect_of(proposed);
                EXPECT_EQ(view_->checkSizeConstraint(&rect), kResultOk);
                EXPECT_EQ(size_of(rect), size);
                EXPECT_EQ(view_->onSize(&rect), kResultOk);
                ViewRect other = rect_of(proposed);
                EXPECT_EQ(view_->onSize(&other), kResultFalse);
            }
            pump(100);
            EXPECT_EQ(client_size(editor), size);
            EXPECT_EQ(view_size(), size);
        }

        ASSERT_EQ(view_->removed(), kResultOk);
        EXPECT_FALSE(IsWindow(editor)) << "the editor's window outlived removed()";
        EXPECT_EQ(child(), nullptr);
        pump(100); // the host's loop runs on without the editor
    }
    EXPECT_TRUE(frame_->resize_requests().empty()) << "the host's own resize came back as a request";
    view_.reset();
    EXPECT_EQ(frame_->references(), 1u) << "the view kept the host's frame";
}

INSTANTIATE_TEST_SUITE_P(Scales, Vst3EditorAtScale, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& p) {
                             return "Scale" + std::to_string(int(p.param * 100));
                         });

struct DragCase {
    const char* name;
    double scale;
    bool host_agrees;
    int to_x_px, to_y_px; // where the corner handle is dragged, inside the editor's window
    Size asked_px;        // the size resizeView is asked for: the pointer plus half the handle
    Size after_px;        // the view's and its window's size afterwards
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class Vst3EditorDrag : public Vst3Editor, public ::testing::WithParamInterface<DragCase> {};

// Dragging the editor's corner handle asks the host through IPlugFrame::resizeView, once; a host
// that agrees calls onSize from inside the request and the editor takes the size; a host that
// refuses leaves it as it was.
TEST_P(Vst3EditorDrag, AsksTheFrameToResize) {
    const DragCase& c = GetParam();
    frame_->set_resize_handler(
        [&](IPlugView& view, ViewRect& size) { return c.host_agrees ? view.onSize(&size) : kResultFalse; });
    ASSERT_EQ(set_scale(c.scale), kResultOk);
    ASSERT_EQ(attach(), kResultOk);
    pump(300);
    ASSERT_NE(child(), nullptr);

    const int handle_x = int(std::lround((default_points.width - handle_half_points) * c.scale));
    const int handle_y = int(std::lround((default_points.height - handle_half_points) * c.scale));
    send_motion(handle_x, handle_y, false);
    send_button(true, handle_x, handle_y);
    send_motion(c.to_x_px, c.to_y_px, true);
    EXPECT_TRUE(pump_until([&] { return !frame_->resize_requests().empty(); }));
    pump(settle_ms);
    send_button(false, c.to_x_px, c.to_y_px);

    ASSERT_EQ(frame_->resize_requests().size(), 1u);
    const PlugFrame::RequestedSize& request = frame_->resize_requests().front();
    EXPECT_EQ(size_of(request.size), c.asked_px);
    EXPECT_EQ(request.answer, c.host_agrees ? kResultOk : kResultFalse);
    EXPECT_EQ(view_size(), c.after_px);
    EXPECT_EQ(client_size(child()), c.after_px);
    EXPECT_EQ(view_->removed(), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Vst3EditorDrag,
    ::testing::Values(DragCase{"TowardTopLeftStopsAtMinimum", 1.0, true, 10, 10, {900, 620}, {900, 620}},
                      // (1650, 1200) px at 1.5 is (1100, 800) points; plus half the handle: 1108 x 808.
                      DragCase{"LargerAtScale150", 1.5, true, 1650, 1200, {1662, 1212}, {1662, 1212}},
                      DragCase{"RefusedKeepsTheSize", 1.0, false, 1100, 800, {1108, 808}, {980, 660}}),
    [](const ::testing::TestParamInfo<DragCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace window::test
