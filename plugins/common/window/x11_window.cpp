// The Linux shell of the editor window: an X11 child window of the host's window on the editor's
// own display connection, a GLX context, and the host's timer and the connection's descriptor
// driving frames (the plug-in has no event loop or thread of its own on Linux).
//
// GUI thread only.

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "ui/imgui_access.h"
#include "window/editor_window.h"
#include "window/frame_pacer.h"
#include "window/frame_runner.h"
#include "window/keyboard_routing.h"

// Xlib's macros (None, Bool, Status...) come last so they cannot collide with names above.
#include "window/x11_error_trap.h"
#include "window/x11_input.h"
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace window {

namespace {

// StructureNotify brings DestroyNotify: a host may destroy its window, and ours with it, before it
// destroys the editor.
constexpr long event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask | StructureNotifyMask;
// Selected only while the editor holds the keyboard: otherwise key events under the pointer pass
// through the window to the host's, as if the editor were not there.
constexpr long key_event_mask = KeyPressMask | KeyReleaseMask;

KeyKind kind_of_key(KeySym sym) {
    switch (sym) {
    case XK_Left:
    case XK_Right:
    case XK_Up:
    case XK_Down:
    case XK_Prior:
    case XK_Next:
    case XK_Home:
    case XK_End:
    case XK_KP_Left:
    case XK_KP_Right:
    case XK_KP_Up:
    case XK_KP_Down: return KeyKind::Navigation;
    case XK_Tab:
    case XK_ISO_Left_Tab: return KeyKind::Tab;
    case XK_Return:
    case XK_KP_Enter: return KeyKind::Enter;
    case XK_Escape: return KeyKind::Escape;
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Super_L:
    case XK_Super_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return KeyKind::Modifier;
    default: return KeyKind::Other;
    }
}

// A key that types a character a number can start with, on the keyboard's own layout.
bool types_a_number(XKeyEvent key) {
    char text[8];
    KeySym sym = NoSymbol;
    if (XLookupString(&key, text, sizeof text, &sym, nullptr) != 1) return false;
    const char c = text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',' || c == '+';
}

HeldModifiers held_modifiers(unsigned int state) {
    return {(state & (ControlMask | Mod4Mask)) != 0, (state & Mod1Mask) != 0};
}

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned int);

bool has_extension(Display* display, int screen, const char* name) {
    const char* list = glXQueryExtensionsString(display, screen);
    const std::size_t length = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

template <typename F>
F glx_proc(const char* name) {
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Restores whatever GL context the host had current when our frame began: hosts draw their own
// windows with GL on the same thread. When ours cannot be made current, none is: GL calls made
// anyway (freeing the renderer's objects) must never reach the host's context.
class ScopedGlCurrent {
public:
    ScopedGlCurrent(Display* display, GLXDrawable drawable, GLXContext context)
        : previous_display_(glXGetCurrentDisplay()), previous_drawable_(glXGetCurrentDrawable()),
          previous_read_(glXGetCurrentReadDrawable()), previous_context_(glXGetCurrentContext()), display_(display),
          ok_(glXMakeContextCurrent(display, drawable, drawable, context) == True) {
        if (!ok_) glXMakeContextCurrent(display, None, None, nullptr);
    }
    ~ScopedGlCurrent() {
        if (previous_context_ && previous_display_)
            glXMakeContextCurrent(previous_display_, previous_drawable_, previous_read_, previous_context_);
        else glXMakeContextCurrent(display_, None, None, nullptr);
    }
    ScopedGlCurrent(const ScopedGlCurrent&) = delete;
    ScopedGlCurrent& operator=(const ScopedGlCurrent&) = delete;
    bool ok() const { return ok_; }

private:
    Display* previous_display_;
    GLXDrawable previous_drawable_;
    GLXDrawable previous_read_;
    GLXContext previous_context_;
    Display* display_;
    bool ok_;
};

class X11EditorWindow final : public EditorWindow, private Surface {
public:
    X11EditorWindow(const HostServices& host, clapfw::EditorWindowState& state) : host_(host), state_(state) {}
    ~X11EditorWindow() override;

    bool open(::Window parent, clapfw::WindowSize physical, double scale, EditorCallbacks callbacks);

    void on_timer(clap::Id timer_id) override;
    void on_fd(int fd, uint32_t flags) override;

private:
    bool create_window(::Window parent, clapfw::WindowSize physical);
    bool create_context();
    void disable_vsync();
    // Reads every queued event into ImGui; true when any was input or asked for a redraw.
    bool pump_events();
    void draw();
    // Shows the pointer shape the last frame asked for (the resize corner's diagonal arrows).
    void update_cursor();
    // A key event: to the editor, to the host's window (sent on to it), or both.
    // keyboard_routing.h has the rules.
    void route_key(const XEvent& event, const XEvent* next);
    EditorKeyboard editor_keyboard() const;
    // After a frame: takes the X input focus (and the key events) while a control has keyboard
    // focus, and gives it back to the window that had it otherwise.
    void follow_keyboard_focus();
    // The X input focus went elsewhere: no control keeps keyboard focus.
    void keyboard_taken_away();

    // Surface
    void resize_pixels(clapfw::WindowSize pixels) override;
    void present() override;

    HostServices host_;
    clapfw::EditorWindowState& state_;
    Display* display_ = nullptr;
    std::optional<X11ErrorTrap> trap_;
    XVisualInfo* visual_ = nullptr;
    GLXFBConfig fb_config_ = nullptr;
    Colormap colormap_ = 0;
    ::Window window_ = 0;
    ::Window parent_ = 0;
    GLXContext context_ = nullptr;
    const char* glsl_version_ = "#version 130";
    std::unique_ptr<FrameRunner> runner_;
    std::optional<X11Input> input_;
    std::optional<clap::Id> timer_;
    std::optional<int> fd_;
    bool window_destroyed_ = false; // by the host, with its own window: nothing more to draw on
    FramePacer pacer_;
    Cursor resize_cursor_ = 0;
    bool resize_cursor_shown_ = false;
    KeyboardRouting keyboard_;
    bool holds_keyboard_ = false;
    ::Window focus_before_ = 0; // where the X input focus goes back to
};

bool X11EditorWindow::create_window(::Window parent, clapfw::WindowSize physical) {
    const int screen = DefaultScreen(display_);
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DOUBLEBUFFER,
                              True,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, screen, attributes, &count);
    if (!configs) return false;
    // The first match is the driver's best; prefer one without alpha so the window stays opaque
    // where a compositor would blend it.
    for (int i = 0; i < count && !visual_; ++i) {
        XVisualInfo* candidate = glXGetVisualFromFBConfig(display_, configs[i]);
        if (candidate && candidate->depth == 24) {
            visual_ = candidate;
            fb_config_ = configs[i];
        } else if (candidate) {
            XFree(candidate);
        }
    }
    if (!visual_ && count > 0) {
        visual_ = glXGetVisualFromFBConfig(display_, configs[0]);
        fb_config_ = configs[0];
    }
    XFree(configs);
    if (!visual_) return false;

    colormap_ = XCreateColormap(display_, RootWindow(display_, visual_->screen), visual_->visual, AllocNone);
    XSetWindowAttributes set{};
    set.colormap = colormap_;
    set.border_pixel = 0;
    set.background_pixmap = None; // no flash of a background before the first frame
    set.event_mask = event_mask;
    window_ = XCreateWindow(display_, parent, 0, 0, physical.width, physical.height, 0, visual_->depth, InputOutput,
                            visual_->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &set);
    XMapWindow(display_, window_);
    return !trap_->sync_and_take_error();
}

bool X11EditorWindow::create_context() {
    const int screen = visual_->screen;
    if (has_extension(display_, screen, "GLX_ARB_create_context_profile")) {
        if (const auto create = glx_proc<CreateContextAttribs>("glXCreateContextAttribsARB")) {
            // 3.2 core: the oldest profile the renderer supports everywhere with GLSL 1.50.
            const int attributes[] = {
                GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 2, GLX_CONTEXT_PROFILE_MASK_ARB,
                GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
            context_ = create(display_, fb_config_, nullptr, True, attributes);
            if (trap_->sync_and_take_error() && context_) {
                glXDestroyContext(display_, context_);
                context_ = nullptr;
            }
            if (context_) glsl_version_ = "#version 150";
        }
    }
    if (!context_) {
        // A legacy context is 3.0 or later on every driver that still ships; the renderer checks.
        context_ = glXCreateNewContext(display_, fb_config_, GLX_RGBA_TYPE, nullptr, True);
        if (trap_->sync_and_take_error() && context_) {
            glXDestroyContext(display_, context_);
            context_ = nullptr;
        }
        glsl_version_ = "#version 130";
    }
    return context_ != nullptr;
}

void X11EditorWindow::disable_vsync() {
    // Waiting for the display's refresh would stall the host's GUI thread; the timer paces us.
    const int screen = visual_->screen;
    if (has_extension(display_, screen, "GLX_EXT_swap_control")) {
        if (const auto set = glx_proc<SwapIntervalExt>("glXSwapIntervalEXT")) set(display_, window_, 0);
    } else if (has_extension(display_, screen, "GLX_MESA_swap_control")) {
        if (const auto set = glx_proc<SwapIntervalMesa>("glXSwapIntervalMESA")) set(0);
    }
    trap_->sync_and_take_error();
}

bool X11EditorWindow::open(::Window parent, clapfw::WindowSize physical, double scale, EditorCallbacks callbacks) {
    if (!host_.timer_support || !host_.posix_fd_support || !host_.timer_support->register_timer ||
        !host_.posix_fd_support->register_fd)
        return false;
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    trap_.emplace(display_);
    parent_ = parent;
    if (!create_window(parent, physical) || !create_context()) return false;

    {
        const ScopedGlCurrent current(display_, window_, context_);
        if (!current.ok()) return false;
        disable_vsync();
        runner_ = FrameRunner::create(std::move(callbacks), state_, host_resize_of(host_), state_.size(), scale,
                                      glsl_version_);
        if (!runner_) return false;
    }
    input_.emplace(display_, runner_->io(), scale);

    clap::Id timer_id = 0;
    if (!host_.timer_support->register_timer(host_.host, frame_period_ms, &timer_id)) return false;
    timer_ = timer_id;
    const int fd = ConnectionNumber(display_);
    if (!host_.posix_fd_support->register_fd(host_.host, fd, clap::fd_read)) return false;
    fd_ = fd;

    draw();
    return true;
}

X11EditorWindow::~X11EditorWindow() {
    if (timer_ && host_.timer_support->unregister_timer) host_.timer_support->unregister_timer(host_.host, *timer_);
    if (fd_ && host_.posix_fd_support->unregister_fd) host_.posix_fd_support->unregister_fd(host_.host, *fd_);
    if (!display_) return;
    if (window_ && !window_destroyed_) {
        // The host may have destroyed its window just now, without a frame in between.
        trap_->sync_and_take_error();
        XEvent destroyed;
        if (XCheckTypedWindowEvent(display_, window_, DestroyNotify, &destroyed)) window_destroyed_ = true;
    }
    if (runner_) {
        // The renderer frees its GL objects in its own context; without a window to make it
        // current on, destroying the context frees them.
        const ScopedGlCurrent current(display_, window_destroyed_ ? None : window_, context_);
        runner_.reset();
    }
    if (context_) glXDestroyContext(display_, context_);
    if (resize_cursor_) XFreeCursor(display_, resize_cursor_);
    // The host may have destroyed its window, and ours with it, unnoticed yet: the trap absorbs that.
    if (window_ && !window_destroyed_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
    if (visual_) XFree(visual_);
    if (trap_) trap_->sync_and_take_error();
    trap_.reset();
    XCloseDisplay(display_);
}

bool X11EditorWindow::pump_events() {
    bool wants_frame = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XEvent next;
        const bool has_next = XEventsQueued(display_, QueuedAfterReading) > 0;
        if (has_next) XPeekEvent(display_, &next);
        if (event.type == KeyPress || event.type == KeyRelease) {
            route_key(event, has_next ? &next : nullptr);
            wants_frame = true;
            continue;
        }
        if (input_->needs_frame_before(event)) draw();
        if (input_->apply(event, has_next ? &next : nullptr, runner_->io())) wants_frame = true;
        if (event.type == FocusOut && event.xfocus.window == window_ && event.xfocus.detail != NotifyInferior &&
            event.xfocus.detail != NotifyPointer)
            keyboard_taken_away();
        if (event.type == Expose) {
            runner_->show_next_frame();
            pacer_.request_frame();
        }
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) window_destroyed_ = true;
    }
    return wants_frame;
}

void X11EditorWindow::draw() {
    // Drawing on a destroyed window can crash software GL drivers.
    if (window_destroyed_) return;
    const ScopedGlCurrent current(display_, window_, context_);
    if (!current.ok()) return;
    const auto started = FramePacer::Clock::now();
    runner_->draw_frame(*this);
    input_->frame_drawn();
    pacer_.frame_drawn(started, FramePacer::Clock::now());
    update_cursor();
    follow_keyboard_focus();
}

void X11EditorWindow::route_key(const XEvent& event, const XEvent* next) {
    XKeyEvent key = event.xkey;
    const int code = int(key.keycode);
    KeyRoute route = KeyRoute::Host;
    if (event.type == KeyPress) {
        // Routed by what the editor shows: input it has not drawn yet (the click that starts
        // typing) comes first.
        if (pacer_.frame_due()) draw();
        const KeySym sym = XLookupKeysym(&key, 0);
        const KeyKind kind = types_a_number(key) ? KeyKind::Number : kind_of_key(sym);
        route = keyboard_.press(code, kind, held_modifiers(key.state), editor_keyboard());
    } else {
        route = keyboard_.release(code);
    }
    if (reaches_host(route) && parent_) {
        // On to the host's window, as the event would have gone had the editor not selected keys.
        XEvent forwarded = event;
        forwarded.xkey.window = parent_;
        forwarded.xkey.subwindow = window_;
        XSendEvent(display_, parent_, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &forwarded);
        XFlush(display_);
    }
    if (reaches_editor(route)) {
        if (input_->needs_frame_before(event)) draw();
        input_->apply(event, next, runner_->io());
    }
}

EditorKeyboard X11EditorWindow::editor_keyboard() const {
    const ScopedImGuiContext imgui(runner_->context());
    return {ui::typing_into_field(), ui::control_has_keyboard_focus(), ui::focused_control_takes_numbers()};
}

void X11EditorWindow::keyboard_taken_away() {
    {
        const ScopedImGuiContext imgui(runner_->context());
        ui::drop_keyboard_focus();
    }
    pacer_.request_frame(); // the focus ring goes
}

void X11EditorWindow::follow_keyboard_focus() {
    EditorKeyboard state = editor_keyboard();
    if (keyboard_.release_focus_after_frame(state)) {
        keyboard_taken_away();
        state = editor_keyboard();
    }
    const bool hold = editor_holds_keyboard(state);
    if (hold == holds_keyboard_) return;
    holds_keyboard_ = hold;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (hold) {
        XSelectInput(display_, window_, event_mask | key_event_mask);
        focus_before_ = focus == window_ ? parent_ : focus;
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    } else {
        XSelectInput(display_, window_, event_mask);
        if (focus == window_) {
            // Back where it was (the host's window, or one of its own); to the parent when that
            // window is gone or was none.
            const bool real_window = focus_before_ != 0 && focus_before_ != PointerRoot;
            XSetInputFocus(display_, real_window ? focus_before_ : parent_, RevertToParent, CurrentTime);
            if (trap_->sync_and_take_error() && real_window)
                XSetInputFocus(display_, parent_, RevertToParent, CurrentTime);
        }
    }
    trap_->sync_and_take_error();
}

void X11EditorWindow::update_cursor() {
    const bool resize = runner_->mouse_cursor() == ImGuiMouseCursor_ResizeNWSE;
    if (resize == resize_cursor_shown_) return;
    if (resize) {
        if (!resize_cursor_) resize_cursor_ = XCreateFontCursor(display_, XC_bottom_right_corner);
        XDefineCursor(display_, window_, resize_cursor_);
    } else {
        XUndefineCursor(display_, window_);
    }
    resize_cursor_shown_ = resize;
}

void X11EditorWindow::on_timer(clap::Id timer_id) {
    if (!timer_ || timer_id != *timer_) return;
    // Xlib may hold events it read while waiting on replies; the descriptor says nothing of those.
    const auto now = FramePacer::Clock::now();
    if (pump_events()) pacer_.on_input(now);
    if (runner_->content_changed()) pacer_.request_frame();
    if (pacer_.should_draw_on_tick(now, runner_->input_held())) draw();
}

void X11EditorWindow::on_fd(int fd, uint32_t) {
    if (!fd_ || fd != *fd_) return;
    const auto now = FramePacer::Clock::now();
    if (pump_events()) pacer_.on_input(now);
    if (pacer_.should_draw_on_input(now)) draw();
}

void X11EditorWindow::resize_pixels(clapfw::WindowSize pixels) {
    XResizeWindow(display_, window_, pixels.width, pixels.height);
}

void X11EditorWindow::present() {
    glXSwapBuffers(display_, window_);
    // Round trip: the frame is on screen for anyone who reads the window next, and errors of this
    // frame (say, a parent the host destroyed) land in the trap now.
    trap_->sync_and_take_error();
}

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::open(const clap::Window& parent, clapfw::WindowSize physical, double scale,
                                                 clapfw::EditorWindowState& state, const HostServices& host,
                                                 EditorCallbacks callbacks) {
    if (!parent.api || std::strcmp(parent.api, clap::window_api_x11) != 0 || !(scale > 0.0)) return nullptr;
    auto window = std::make_unique<X11EditorWindow>(host, state);
    if (!window->open(::Window(parent.x11), physical, scale, std::move(callbacks))) return nullptr;
    return window;
}

} // namespace window
