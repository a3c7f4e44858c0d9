// Stavel.vst3's editor embedded as a Linux DAW embeds it: the controller's view inside an X11
// window of the test's own under Xvfb (Mesa's GL), with the host's run loop handed over through
// IPlugFrame. The test is the host's event loop: it fires the timers the view registered and calls
// the descriptor handlers whose descriptors are readable, and reads the pixels back.

#include <gtest/gtest.h>

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "pluginterfaces/gui/iplugview.h"
#include "screen_image.h"
#include "vst3_instance.h"
#include "x11_probe.h"
#include "x_server.h"

namespace stavel::test {
namespace {

using namespace Steinberg;
using window::test::Image;
using window::test::Rgb;
using window::test::Size;

constexpr Size default_size{980, 660};
constexpr int handle_half = 8; // the corner handle's half size, in points (scale 1 here)

// The host side of the view: the frame, and on Linux the run loop, found by querying the frame.
// Registered handlers are held as hosts hold them (a reference each) until unregistered.
class HostFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    HostFrame(Display* display, ::Window parent) : display_(display), parent_(parent) {}

    // IPlugFrame: the host grows its window to the size the view asks for, then tells the view.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override {
        ++resize_requests;
        requested = {uint32_t(rect->getWidth()), uint32_t(rect->getHeight())};
        XResizeWindow(display_, parent_, requested.width, requested.height);
        XSync(display_, False);
        on_size_result = view->onSize(rect);
        return kResultOk;
    }

    // IRunLoop
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        if (!handler || fd_handlers.count(handler)) return kInvalidArgument;
        fd_handlers.emplace(handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        return fd_handlers.erase(handler) ? kResultOk : kInvalidArgument;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override {
        if (!handler || timers.count(handler)) return kInvalidArgument;
        timers.emplace(handler, milliseconds);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        return timers.erase(handler) ? kResultOk : kInvalidArgument;
    }

    // One turn of the host's event loop, a 30 ms timer period after the last: every registered
    // timer fires, then every handler whose descriptor is readable runs. A handler unregistered
    // by an earlier callback of the same turn is not called.
    void turn() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XSync(display_, False); // what the test sent has reached the view's own connection
        const auto timers_now = timers;
        for (const auto& [handler, period] : timers_now)
            if (timers.count(handler)) handler->onTimer();
        const auto fds_now = fd_handlers;
        for (const auto& [handler, fd] : fds_now) {
            pollfd readable{fd, POLLIN, 0};
            if (fd_handlers.count(handler) && poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN))
                handler->onFDIsSet(fd);
        }
    }
    bool turn_until(const std::function<bool()>& done, int max_turns = 100) {
        for (int i = 0; i < max_turns && !done(); ++i) turn();
        return done();
    }

    // FUnknown: the test owns the frame; the count is the references others hold.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
        } else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
        } else {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    std::map<IPtr<Linux::ITimerHandler>, Linux::TimerInterval> timers;
    std::map<IPtr<Linux::IEventHandler>, Linux::FileDescriptor> fd_handlers;
    int resize_requests = 0;
    Size requested;
    tresult on_size_result = kNotImplemented;
    uint32 references = 0;

private:
    Display* display_;
    ::Window parent_;
};

class Vst3Editor : public ::testing::Test {
protected:
    void SetUp() override {
        if (window::test::x_display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb) or reached";
        display_ = XOpenDisplay(window::test::x_display().c_str());
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (!display_) return;
        if (parent_) XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }

    // The host's window for the view, at the view's size, as hosts open it.
    void open_parent(Size size) {
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, size.width, size.height, 0,
                                      0 /* black */, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }

    // The view's window inside the parent; 0 when there is none.
    ::Window child() const { return window::test::only_child(display_, parent_); }
    Size child_size() const {
        XWindowAttributes attributes{};
        const ::Window window = child();
        if (!window || !XGetWindowAttributes(display_, window, &attributes)) return {};
        return {uint32_t(attributes.width), uint32_t(attributes.height)};
    }
    Image capture() const { return window::test::capture_window(display_, child()); }

    // Pointer events at pixel positions inside the view's window, as the server would send them.
    void send_button(bool press, int x, int y) { window::test::send_button(display_, child(), press, x, y); }
    void send_motion(int x, int y, bool button_held) {
        window::test::send_motion(display_, child(), x, y, button_held);
    }

    Display* display_ = nullptr;
    ::Window parent_ = 0;
};

// An editor frame is drawn: many colours, and none of the parent's black showing through, up to
// the bottom-right corner.
bool drawn(const Image& image, Size size) {
    if (image.width != size.width || image.height != size.height) return false;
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
    return colours.size() >= 16 && black == 0 && corner.r + corner.g + corner.b > 0;
}

Size view_size(IPlugView& view) {
    ViewRect rect;
    if (view.getSize(&rect) != kResultOk) return {};
    return {uint32_t(rect.getWidth()), uint32_t(rect.getHeight())};
}

// The whole life of a view in a Linux host: the platform type, the size, attaching on the host's
// run loop, frames drawn from its timer and descriptor, the host's sizes answered as a fixed-size
// view answers them, a resize from the editor's own corner through IPlugFrame, removal, a second
// attachment, and the release, after which nothing of the view is left in the host's window, its
// run loop or its reference counts.
TEST_F(Vst3Editor, EmbedsInAnX11WindowOnTheHostRunLoop) {
    Vst3Instance vst;
    ASSERT_TRUE(vst.ok());
    IPtr<IPlugView> view = owned(vst.controller().createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->canResize(), kResultFalse) << "only the editor's corner handle resizes it";

    open_parent(view_size(*view));
    HostFrame frame(display_, parent_);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(view_size(*view), default_size);

    const std::string artifacts = STAVEL_ARTIFACT_DIR;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first attachment" : "attached again after removal");
        const Size size = view_size(*view);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent_), kPlatformTypeX11EmbedWindowID), kResultOk);
        // The editor runs on the host's loop: its frame timer and the X connection's descriptor.
        EXPECT_FALSE(frame.timers.empty());
        ASSERT_EQ(frame.fd_handlers.size(), 1u);
        ASSERT_NE(child(), ::Window(0));
        EXPECT_EQ(child_size(), size);
        EXPECT_TRUE(frame.turn_until([&] { return drawn(capture(), size); }));
        const Image image = capture();
        EXPECT_TRUE(image.save_png(artifacts + (round == 0 ? "/vst3_editor.png" : "/vst3_editor_resized.png")));

        if (round == 0) {
            // The host may not choose a size: every size it proposes comes back as the current one.
            ViewRect proposed{0, 0, 1200, 800};
            EXPECT_EQ(view->checkSizeConstraint(&proposed), kResultOk);
            EXPECT_EQ((Size{uint32_t(proposed.getWidth()), uint32_t(proposed.getHeight())}), default_size);
            ViewRect other{0, 0, 1200, 800};
            EXPECT_EQ(view->onSize(&other), kResultFalse);
            ViewRect current{0, 0, int32(default_size.width), int32(default_size.height)};
            EXPECT_EQ(view->onSize(&current), kResultOk);
            EXPECT_EQ(child_size(), default_size);

            // Dragging the corner handle asks the host through IPlugFrame; the host's onSize that
            // follows is accepted and the editor takes the size.
            const int handle_x = int(default_size.width) - handle_half;
            const int handle_y = int(default_size.height) - handle_half;
            const Size wanted{1100, 700};
            const int to_x = int(wanted.width) - handle_half, to_y = int(wanted.height) - handle_half;
            send_motion(handle_x, handle_y, false);
            frame.turn();
            send_button(true, handle_x, handle_y);
            frame.turn();
            send_motion(to_x, to_y, true);
            EXPECT_TRUE(frame.turn_until([&] { return frame.resize_requests > 0; }));
            send_button(false, to_x, to_y);
            frame.turn();
            EXPECT_EQ(frame.resize_requests, 1);
            EXPECT_EQ(frame.requested, wanted);
            EXPECT_EQ(frame.on_size_result, kResultOk);
            EXPECT_EQ(view_size(*view), wanted);
            EXPECT_EQ(child_size(), wanted);
            EXPECT_TRUE(frame.turn_until([&] { return drawn(capture(), wanted); }));
        }

        // Removed: the host's window is about to go, and the editor's window, its frame timer and
        // its descriptor are gone before it.
        ASSERT_EQ(view->removed(), kResultOk);
        XSync(display_, False);
        EXPECT_EQ(child(), ::Window(0));
        EXPECT_TRUE(frame.fd_handlers.empty());
        EXPECT_LE(frame.timers.size(), 1u) << "only the wrapper's own idle timer stays until the release";
        frame.turn(); // the host's loop runs on; nothing of the editor is called
    }

    view = nullptr;
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.fd_handlers.empty());
    EXPECT_EQ(frame.references, 0u) << "the view kept a reference to the host's frame or run loop";
}

} // namespace
} // namespace stavel::test
