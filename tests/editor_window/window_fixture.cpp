#include "window_fixture.h"

#include <chrono>
#include <thread>

namespace window::test {

void EditorWindowFixture::SetUp() {
    if (x_display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb) or reached (DISPLAY)";
    display_ = XOpenDisplay(x_display().c_str());
    ASSERT_NE(display_, nullptr);
    const int screen = DefaultScreen(display_);
    parent_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 1800, 1300, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XSelectInput(display_, parent_, KeyPressMask); // the host listens for its shortcuts
    XMapWindow(display_, parent_);
    XSync(display_, False);

    module_ = std::make_unique<clapfw::hosting::LoadedModule>(STAVEL_CLAP_PATH);
    ASSERT_NE(module_->entry(), nullptr) << module_->error();
    instance_ = std::make_unique<clapfw::hosting::PluginHandle>(module_->entry(), host_, plugin_id);
    ASSERT_TRUE(*instance_);
    gui_ = instance_->extension<clap::PluginGui>(clap::ext_gui);
    timer_ = instance_->extension<clap::PluginTimerSupport>(clap::ext_timer_support);
    fd_ = instance_->extension<clap::PluginPosixFdSupport>(clap::ext_posix_fd_support);
    ASSERT_NE(gui_, nullptr);
    ASSERT_NE(timer_, nullptr);
    ASSERT_NE(fd_, nullptr);
}

void EditorWindowFixture::TearDown() {
    instance_.reset(); // closes a window still open, while the host and the parent exist
    module_.reset();
    if (!display_) return;
    XDestroyWindow(display_, parent_);
    XCloseDisplay(display_);
}

bool EditorWindowFixture::open_editor(double scale) {
    if (!gui_->create(plugin(), clap::window_api_x11, false)) return false;
    if (!gui_->set_scale(plugin(), scale)) return false;
    clap::Window parent{};
    parent.api = clap::window_api_x11;
    parent.x11 = parent_;
    return gui_->set_parent(plugin(), &parent);
}

void EditorWindowFixture::close_editor() { gui_->destroy(plugin()); }

void EditorWindowFixture::tick(int count) {
    for (int i = 0; i < count; ++i) {
        // A host's timer period apart: the window paces its frames by the clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XSync(display_, False); // whatever this test sent has reached the plug-in's connection
        const auto timers = host_.timers;
        for (const auto& [id, period] : timers) timer_->on_timer(plugin(), id);
        const auto fds = host_.fds;
        for (const auto& [fd, flags] : fds) fd_->on_fd(plugin(), fd, clap::fd_read);
    }
}

bool EditorWindowFixture::tick_until(const std::function<bool()>& done, int max_ticks) {
    for (int i = 0; i < max_ticks; ++i) {
        if (done()) return true;
        tick();
    }
    return done();
}

::Window EditorWindowFixture::child() const {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, parent_, &root, &parent, &children, &count)) return 0;
    const ::Window first = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return count == 1 ? first : 0;
}

Size EditorWindowFixture::child_size() const {
    XWindowAttributes attributes{};
    const ::Window window = child();
    if (!window || !XGetWindowAttributes(display_, window, &attributes)) return {};
    return {uint32_t(attributes.width), uint32_t(attributes.height)};
}

Size EditorWindowFixture::gui_size() const {
    Size size;
    gui_->get_size(plugin(), &size.width, &size.height);
    return size;
}

Image EditorWindowFixture::capture() const {
    Image image;
    const ::Window window = child();
    const Size size = child_size();
    if (!window) return image;
    XSync(display_, False);
    XImage* pixels = XGetImage(display_, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (!pixels) return image;
    image.width = size.width;
    image.height = size.height;
    image.rgb.resize(std::size_t(size.width) * size.height * 3);
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return uint8_t(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (uint32_t y = 0; y < size.height; ++y) {
        for (uint32_t x = 0; x < size.width; ++x) {
            const unsigned long pixel = XGetPixel(pixels, int(x), int(y));
            uint8_t* out = &image.rgb[(std::size_t(y) * size.width + x) * 3];
            out[0] = channel(pixel, pixels->red_mask);
            out[1] = channel(pixel, pixels->green_mask);
            out[2] = channel(pixel, pixels->blue_mask);
        }
    }
    XDestroyImage(pixels);
    return image;
}

void EditorWindowFixture::send_button(bool press, int x_px, int y_px) {
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display_;
    event.xbutton.window = child();
    event.xbutton.root = DefaultRootWindow(display_);
    event.xbutton.x = x_px;
    event.xbutton.y = y_px;
    event.xbutton.button = Button1;
    event.xbutton.state = press ? 0 : Button1Mask;
    event.xbutton.same_screen = True;
    XSendEvent(display_, event.xbutton.window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
}

void EditorWindowFixture::send_motion(int x_px, int y_px, bool button_held) {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display_;
    event.xmotion.window = child();
    event.xmotion.root = DefaultRootWindow(display_);
    event.xmotion.x = x_px;
    event.xmotion.y = y_px;
    event.xmotion.state = button_held ? Button1Mask : 0;
    event.xmotion.same_screen = True;
    XSendEvent(display_, event.xmotion.window, False, PointerMotionMask, &event);
}

void EditorWindowFixture::click(int x_px, int y_px) {
    send_motion(x_px, y_px, false);
    tick();
    send_button(true, x_px, y_px);
    tick();
    send_button(false, x_px, y_px);
    tick(2);
}

void EditorWindowFixture::press_key(KeySym sym, unsigned int state) {
    for (const bool press : {true, false}) {
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.display = display_;
        event.xkey.window = child();
        event.xkey.root = DefaultRootWindow(display_);
        event.xkey.keycode = XKeysymToKeycode(display_, sym);
        event.xkey.state = state;
        event.xkey.time = press ? 1000 : 1010;
        event.xkey.same_screen = True;
        XSendEvent(display_, child(), True, press ? KeyPressMask : KeyReleaseMask, &event);
        tick();
    }
}

std::vector<KeySym> EditorWindowFixture::parent_key_presses() {
    XSync(display_, False);
    std::vector<KeySym> keys;
    XEvent event;
    // Only the parent selects keys on this connection. (A sent event that propagates up keeps the
    // window it was sent to.)
    while (XCheckTypedEvent(display_, KeyPress, &event)) keys.push_back(XLookupKeysym(&event.xkey, 0));
    return keys;
}

::Window EditorWindowFixture::input_focus() const {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

} // namespace window::test
