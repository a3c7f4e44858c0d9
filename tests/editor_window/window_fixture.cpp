/*
 * Sets up a parent window and a plug-in instance, then plays the host's part by hand. Input
 * helpers look the editor's child window up afresh on each call and put events on the test's own X
 * connection. The plug-in's timer and descriptor callbacks run from tick(), so a test sends input,
 * ticks, and then reads sizes, pixels or keys back. open_editor() has to succeed before the
 * child-based helpers have a window to work on.
 */
#include "window_fixture.h"

#include "x11_probe.h"

#include <chrono>
#include <thread>

namespace window::test {

void EditorWindowFixture::SetUp() {
    // A skip or a failed assertion ends SetUp here, but TearDown still runs, so it has to cope
    // with members that were never set.
    if (x_display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb) or reached (DISPLAY)";
    display_ = XOpenDisplay(x_display().c_str());
    ASSERT_NE(display_, nullptr);
    const int screen = DefaultScreen(display_);
    parent_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 1800, 1300, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XSelectInput(display_, parent_, KeyPressMask); // the host listens for its shortcuts
    XMapWindow(display_, parent_);
    // The plug-in talks to the server over another connection, so the parent must exist there
    // before its id is handed over.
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
    // The instance was made from this module's entry, so the module goes after it.
    module_.reset();
    // Still null when SetUp skipped or could not open the display.
    if (!display_) return;
    XDestroyWindow(display_, parent_);
    XCloseDisplay(display_);
}

// Stops at the first call the plug-in refuses, so a false result does not tell which of the three
// failed.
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
        // Iterates over a copy, since a callback may register or unregister timers while the loop
        // runs. The descriptors are copied after the timers have run, so one registered by a timer
        // is already served in this pass.
        const auto timers = host_.timers;
        for (const auto& [id, period] : timers) timer_->on_timer(plugin(), id);
        const auto fds = host_.fds;
        // Called without polling, so the plug-in must cope with a descriptor that has nothing to
        // read.
        for (const auto& [fd, flags] : fds) fd_->on_fd(plugin(), fd, clap::fd_read);
    }
}

bool EditorWindowFixture::tick_until(const std::function<bool()>& done, int max_ticks) {
    // The condition is tested before each tick, so one that already holds costs no frame. With 60
    // ticks of at least 30 ms, giving up takes 1.8 s or more.
    for (int i = 0; i < max_ticks; ++i) {
        if (done()) return true;
        tick();
    }
    return done();
}

::Window EditorWindowFixture::child() const { return only_child(display_, parent_); }

// The size as the X server has it, whereas gui_size() is what the plug-in reports; a default Size
// when there is no child.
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

Image EditorWindowFixture::capture() const { return capture_window(display_, child()); }

void EditorWindowFixture::send_button(bool press, int x_px, int y_px) {
    // Qualified because the member of the same name hides the free function.
    window::test::send_button(display_, child(), press, x_px, y_px);
}

void EditorWindowFixture::send_motion(int x_px, int y_px, bool button_held) {
    window::test::send_motion(display_, child(), x_px, y_px, button_held);
}

void EditorWindowFixture::click(int x_px, int y_px) {
    // The pointer arrives a frame before the press, so the button is already hovered when it goes
    // down.
    send_motion(x_px, y_px, false);
    tick();
    send_button(true, x_px, y_px);
    tick();
    send_button(false, x_px, y_px);
    tick(2);
}

void EditorWindowFixture::send_key(KeySym sym, bool press, unsigned int state, unsigned long time_ms) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display_;
    event.xkey.window = child();
    event.xkey.root = DefaultRootWindow(display_);
    // A keycode names the physical key only, so a shifted symbol also needs ShiftMask in `state`.
    event.xkey.keycode = XKeysymToKeycode(display_, sym);
    event.xkey.state = state;
    event.xkey.time = time_ms;
    event.xkey.same_screen = True;
    // True lets the event travel up to the parent when the child does not select this mask.
    XSendEvent(display_, child(), True, press ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display_);
}

void EditorWindowFixture::press_key(KeySym sym, unsigned int state) {
    for (const bool press : {true, false}) {
        // By event time the key is held for 10 ms; differing times also keep the pair from looking
        // like auto-repeat.
        send_key(sym, press, state, press ? 1000 : 1010);
        tick();
    }
}

std::vector<KeySym> EditorWindowFixture::parent_key_presses() {
    // Brings events the server has already produced into the local queue, which the loop below
    // then empties of key presses.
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
