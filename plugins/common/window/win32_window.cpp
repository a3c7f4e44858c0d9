// The Windows shell of the editor window: a WS_CHILD window inside the host's window, a WGL
// OpenGL context, and the window's own timer driving frames through the host's message loop (the
// plug-in has no loop or thread of its own). Input reaches ImGui through Dear ImGui's Win32
// backend.
//
// GUI thread only: the thread that calls open owns the window, receives its messages and timer,
// and runs every frame and the destructor.

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <bitset>

#include "ui/imgui_access.h"
#include "window/editor_window.h"
#include "window/frame_pacer.h"
#include "window/frame_runner.h"
#include "window/keyboard_routing.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>

#include <backends/imgui_impl_win32.h>
// The backend's header leaves its message handler undeclared so that it need not include
// <windows.h>.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

namespace window {

namespace {

constexpr UINT_PTR frame_timer_id = 1;

// WGL_ARB_create_context and WGL_EXT_swap_control, which <GL/gl.h> does not declare.
constexpr int wgl_context_major_version = 0x2091;
constexpr int wgl_context_minor_version = 0x2092;
constexpr int wgl_context_profile_mask = 0x9126;
constexpr int wgl_context_core_profile_bit = 0x0001;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapIntervalExt = BOOL(WINAPI*)(int);

template <typename F>
F wgl_proc(const char* name) {
    // wglGetProcAddress returns a generic function pointer typed for the caller to cast.
    return reinterpret_cast<F>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// This module's handle, for the window class: the class belongs to the DLL, not to the host.
HINSTANCE this_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&this_module), &module);
    return module;
}

// Restores whatever GL context the host had current when our frame began: hosts draw their own
// windows with GL on the same thread.
class ScopedGlCurrent {
public:
    ScopedGlCurrent(HDC dc, HGLRC context)
        : previous_dc_(wglGetCurrentDC()), previous_context_(wglGetCurrentContext()),
          ok_(wglMakeCurrent(dc, context) == TRUE) {}
    ~ScopedGlCurrent() {
        if (previous_context_) wglMakeCurrent(previous_dc_, previous_context_);
        else wglMakeCurrent(nullptr, nullptr);
    }
    ScopedGlCurrent(const ScopedGlCurrent&) = delete;
    ScopedGlCurrent& operator=(const ScopedGlCurrent&) = delete;
    bool ok() const { return ok_; }

private:
    HDC previous_dc_;
    HGLRC previous_context_;
    bool ok_;
};

bool is_pointer_or_key_input(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

bool is_button_down(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_XBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
           message == WM_MBUTTONDBLCLK || message == WM_XBUTTONDBLCLK;
}

bool is_button_up(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP || message == WM_XBUTTONUP;
}

bool is_key_message(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// Pointer messages whose lParam holds the pointer in client pixels.
bool has_client_position(UINT message) {
    return message == WM_MOUSEMOVE || is_button_down(message) || is_button_up(message);
}

bool is_key_down(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }
bool is_key_up(UINT message) { return message == WM_KEYUP || message == WM_SYSKEYUP; }

KeyKind kind_of_key(WPARAM virtual_key) {
    switch (virtual_key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return KeyKind::Navigation;
    case VK_TAB: return KeyKind::Tab;
    case VK_RETURN: return KeyKind::Enter;
    case VK_ESCAPE: return KeyKind::Escape;
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN: return KeyKind::Modifier;
    case VK_OEM_MINUS:
    case VK_OEM_PERIOD:
    case VK_OEM_COMMA:
    case VK_OEM_PLUS:
    case VK_SUBTRACT:
    case VK_DECIMAL:
    case VK_ADD: return KeyKind::Number;
    default: break;
    }
    const bool digit =
        (virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9);
    return digit ? KeyKind::Number : KeyKind::Other;
}

bool key_held(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

bool is_modifier_key(WPARAM virtual_key) { return kind_of_key(virtual_key) == KeyKind::Modifier; }

HeldModifiers held_modifiers() {
    return {key_held(VK_CONTROL) || key_held(VK_LWIN) || key_held(VK_RWIN), key_held(VK_MENU)};
}

class Win32EditorWindow final : public EditorWindow, private Surface {
public:
    Win32EditorWindow(const HostServices& host, clapfw::EditorWindowState& state) : host_(host), state_(state) {}
    ~Win32EditorWindow() override;

    bool open(HWND parent, clapfw::WindowSize physical, double scale, EditorCallbacks callbacks);

    // Frames come from the window's own timer on Windows; the host's are not used.
    void on_timer(clap::Id) override {}
    void on_fd(int, uint32_t) override {}

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    bool register_class();
    bool create_context();
    void disable_vsync();
    void draw();
    // Key messages go to the editor, the host's window or both (keyboard_routing.h).
    LRESULT route_key(UINT message, WPARAM wparam, LPARAM lparam);
    // Hands ImGui one input message and draws when the pacer says so; the system's default
    // handling follows for messages ImGui leaves (never for keys: those the host did not get
    // are the editor's alone).
    LRESULT give_editor(UINT message, WPARAM wparam, LPARAM lparam);
    EditorKeyboard editor_keyboard() const;
    // After a frame: takes the system's keyboard focus while a control has keyboard focus, and
    // gives it back to the host's window otherwise.
    void follow_keyboard_focus();
    // The system moved the keyboard elsewhere: no control keeps keyboard focus.
    void keyboard_taken_away();
    // Frees the renderer, the input backend and the GL context while the window and its device
    // context still exist: on WM_DESTROY (the host may destroy its window, and ours with it) or
    // in the destructor, whichever comes first.
    void release_gl();

    // Surface
    void resize_pixels(clapfw::WindowSize pixels) override;
    void present() override;

    HostServices host_;
    clapfw::EditorWindowState& state_;
    HINSTANCE module_ = nullptr;
    wchar_t class_name_[48] = {};
    ATOM class_atom_ = 0;
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    const char* glsl_version_ = "#version 130";
    std::unique_ptr<FrameRunner> runner_;
    bool input_backend_ = false;
    bool timer_ = false;
    // A button went down after the last frame: its release must not reach ImGui before a frame
    // has seen the press, or the click is lost.
    bool press_unseen_ = false;
    bool drag_unseen_ = false;    // the pointer moved with a button held since the last frame
    bool release_unseen_ = false; // a button came up after the last frame
    POINT pointer_px_{};          // where the last pointer message put the pointer
    bool pointer_from_message_ = false;
    // The modifier whose message is being handled: the system already counts it as changed, the
    // frame drawn first must not (held_before_change).
    WPARAM modifier_changing_ = 0;
    bool held_before_change(int virtual_key) const {
        return key_held(virtual_key) != (modifier_changing_ == WPARAM(virtual_key));
    }
    std::bitset<256> keys_unseen_;     // pressed since the last frame: the release waits for a frame
    std::bitset<256> releases_unseen_; // released since the last frame: a new press waits for a frame
    FramePacer pacer_;
    KeyboardRouting keyboard_;
    KeyRoute last_press_route_ = KeyRoute::Host; // typed characters follow the key that made them
};

bool Win32EditorWindow::register_class() {
    module_ = this_module();
    // One class per window: nothing outlives the window, so unloading and reloading the module
    // never finds a class whose procedure pointed into the old image.
    std::swprintf(class_name_, sizeof class_name_ / sizeof class_name_[0], L"EditorWindow%p", static_cast<void*>(this));
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC | CS_DBLCLKS; // OpenGL keeps one device context for the window's life
    window_class.lpfnWndProc = &Win32EditorWindow::window_proc;
    window_class.hInstance = module_;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = nullptr; // no flash of a background before the first frame
    window_class.lpszClassName = class_name_;
    class_atom_ = RegisterClassExW(&window_class);
    return class_atom_ != 0;
}

bool Win32EditorWindow::create_context() {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.iLayerType = PFD_MAIN_PLANE;
    const int index = ChoosePixelFormat(dc_, &format);
    if (index == 0 || !SetPixelFormat(dc_, index, &format)) return false;

    // The 3.2 core entry point exists only while some context is current: make a legacy one first.
    HGLRC legacy = wglCreateContext(dc_);
    if (!legacy) return false;
    {
        const ScopedGlCurrent current(dc_, legacy);
        if (!current.ok()) {
            wglDeleteContext(legacy);
            return false;
        }
        if (const auto create = wgl_proc<CreateContextAttribs>("wglCreateContextAttribsARB")) {
            // 3.2 core: the oldest profile the renderer supports everywhere with GLSL 1.50.
            const int attributes[] = {
                wgl_context_major_version,    3, wgl_context_minor_version, 2, wgl_context_profile_mask,
                wgl_context_core_profile_bit, 0};
            context_ = create(dc_, nullptr, attributes);
        }
    }
    if (context_) {
        wglDeleteContext(legacy);
        glsl_version_ = "#version 150";
    } else {
        // A legacy context is 3.0 or later on every driver that still ships; the renderer checks.
        context_ = legacy;
        glsl_version_ = "#version 130";
    }
    return true;
}

void Win32EditorWindow::disable_vsync() {
    // Waiting for the display's refresh would stall the host's GUI thread; the timer paces us.
    if (const auto set = wgl_proc<SwapIntervalExt>("wglSwapIntervalEXT")) set(0);
}

bool Win32EditorWindow::open(HWND parent, clapfw::WindowSize physical, double scale, EditorCallbacks callbacks) {
    if (!IsWindow(parent) || !register_class()) return false;
    hwnd_ = CreateWindowExW(0, class_name_, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                            int(physical.width), int(physical.height), parent, nullptr, module_, this);
    if (!hwnd_) return false;
    dc_ = GetDC(hwnd_);
    if (!dc_ || !create_context()) return false;

    {
        const ScopedGlCurrent current(dc_, context_);
        if (!current.ok()) return false;
        disable_vsync();
        runner_ = FrameRunner::create(std::move(callbacks), state_, host_resize_of(host_), state_.size(), scale,
                                      glsl_version_);
        if (!runner_) return false;
    }
    {
        const ScopedImGuiContext current(runner_->context());
        input_backend_ = ImGui_ImplWin32_Init(hwnd_);
        if (!input_backend_) return false;
    }
    timer_ = SetTimer(hwnd_, frame_timer_id, frame_period_ms, nullptr) != 0;
    if (!timer_) return false;

    draw();
    return true;
}

Win32EditorWindow::~Win32EditorWindow() {
    if (hwnd_) {
        // WM_DESTROY stops the timer and frees the GL side while the window still exists.
        DestroyWindow(hwnd_);
    }
    release_gl(); // the window never came to be, or nothing was made on it
    if (class_atom_) UnregisterClassW(class_name_, module_);
}

void Win32EditorWindow::release_gl() {
    if (timer_ && hwnd_) KillTimer(hwnd_, frame_timer_id);
    timer_ = false;
    if (runner_) {
        {
            // The renderer frees its GL objects in its own context.
            const ScopedGlCurrent current(dc_, context_);
            if (input_backend_) {
                const ScopedImGuiContext imgui(runner_->context());
                ImGui_ImplWin32_Shutdown();
            }
            runner_.reset();
        }
    }
    input_backend_ = false;
    if (context_) wglDeleteContext(context_);
    context_ = nullptr;
    if (dc_ && hwnd_) ReleaseDC(hwnd_, dc_);
    dc_ = nullptr;
}

LRESULT CALLBACK Win32EditorWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The first message: from here on the window knows its object, and the object its window
        // (CreateWindowExW has not returned yet).
        auto* created = static_cast<Win32EditorWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return self->handle(message, wparam, lparam);
}

LRESULT Win32EditorWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        if (wparam != frame_timer_id) break;
        if (runner_) {
            if (runner_->content_changed()) pacer_.request_frame();
            if (pacer_.should_draw_on_tick(FramePacer::Clock::now(), runner_->input_held())) draw();
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd_, &paint);
        EndPaint(hwnd_, &paint);
        if (runner_) runner_->show_next_frame();
        draw();
        return 0;
    }
    case WM_ERASEBKGND: return 1; // every frame covers the whole window
    case WM_GETDLGCODE:
        // Arrows, tab and enter belong to the editor while it has focus, not to a host dialog.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_DESTROY: release_gl(); break;
    case WM_KILLFOCUS:
        if (runner_) keyboard_taken_away();
        break;
    default: break;
    }
    if (!runner_ || !input_backend_) return DefWindowProcW(hwnd_, message, wparam, lparam);
    if (is_key_message(message)) return route_key(message, wparam, lparam);

    // A press must reach a frame before its release, and the last position of a drag before the
    // button comes up. (The backend reads the pointer's position when a frame starts.)
    if (is_button_up(message) && (press_unseen_ || drag_unseen_)) draw();
    if (message == WM_MOUSEMOVE && press_unseen_) draw(); // the press is seen where it happened
    // Frames take the pointer from the messages, in order, rather than from wherever the system
    // cursor is when a late frame starts.
    if (has_client_position(message)) {
        pointer_px_ = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        pointer_from_message_ = true;
    }
    if (message == WM_MOUSELEAVE) pointer_from_message_ = false;
    // Likewise a release before the next press, or the button looks held all along.
    if (is_button_down(message) && release_unseen_) draw();
    if (is_button_down(message)) press_unseen_ = true;
    if (is_button_up(message)) release_unseen_ = true;
    if (message == WM_MOUSEMOVE && (wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) drag_unseen_ = true;
    return give_editor(message, wparam, lparam);
}

LRESULT Win32EditorWindow::give_editor(UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT handled = 0;
    {
        const ScopedImGuiContext current(runner_->context());
        handled = ImGui_ImplWin32_WndProcHandler(hwnd_, message, wparam, lparam);
    }
    if (is_pointer_or_key_input(message)) {
        const auto now = FramePacer::Clock::now();
        pacer_.on_input(now);
        if (pacer_.should_draw_on_input(now)) draw();
    }
    if (handled || is_key_message(message)) return handled;
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT Win32EditorWindow::route_key(UINT message, WPARAM wparam, LPARAM lparam) {
    KeyRoute route = KeyRoute::Host;
    if ((is_key_down(message) || is_key_up(message)) && is_modifier_key(wparam) &&
        (keys_unseen_.any() || press_unseen_)) {
        // Shift, Ctrl or Alt changing before a frame saw the key or click made with it: that frame
        // comes first, with the modifier as it was before this message.
        modifier_changing_ = wparam;
        draw();
        modifier_changing_ = 0;
    }
    if (is_key_down(message)) {
        // Routed by what the editor shows: input it has not drawn yet (the click that starts
        // typing) comes first.
        if (pacer_.frame_due()) draw();
        route = keyboard_.press(int(wparam), kind_of_key(wparam), held_modifiers(), editor_keyboard());
        last_press_route_ = route;
        // A key tapped again before a frame saw it go up would look held all along.
        if (reaches_editor(route) && wparam < releases_unseen_.size() && releases_unseen_.test(wparam)) draw();
        if (reaches_editor(route) && wparam < keys_unseen_.size()) keys_unseen_.set(wparam);
    } else if (is_key_up(message)) {
        route = keyboard_.release(int(wparam));
        // A press must reach a frame before its release, or ImGui never sees the key.
        if (reaches_editor(route) && wparam < keys_unseen_.size() && keys_unseen_.test(wparam)) draw();
        if (reaches_editor(route) && wparam < releases_unseen_.size()) releases_unseen_.set(wparam);
    } else {
        // Characters (WM_CHAR and kin) come from the key press just before them.
        route = message == WM_CHAR ? last_press_route_ : KeyRoute::Host;
        if (route == KeyRoute::Both) route = KeyRoute::Host;
    }
    if (reaches_host(route)) {
        if (const HWND parent = GetParent(hwnd_)) SendMessageW(parent, message, wparam, lparam);
    }
    if (reaches_editor(route) && runner_) give_editor(message, wparam, lparam);
    return 0;
}

EditorKeyboard Win32EditorWindow::editor_keyboard() const {
    const ScopedImGuiContext imgui(runner_->context());
    return {ui::typing_into_field(), ui::control_has_keyboard_focus(), ui::focused_control_takes_numbers()};
}

void Win32EditorWindow::keyboard_taken_away() {
    {
        const ScopedImGuiContext imgui(runner_->context());
        ui::drop_keyboard_focus();
    }
    keys_unseen_.reset();
    releases_unseen_.reset();
    pacer_.request_frame(); // the focus ring goes
}

void Win32EditorWindow::draw() {
    if (!runner_ || !hwnd_) return;
    const ScopedGlCurrent current(dc_, context_);
    if (!current.ok()) return;
    {
        // The backend reads the pointer in client pixels; ImGui lays out in points. The runner
        // sets the display size and time step itself.
        const ScopedImGuiContext imgui(runner_->context());
        ImGui_ImplWin32_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        if (io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX) {
            const float points_per_pixel = float(1.0 / runner_->scale());
            const ImVec2 pixels =
                pointer_from_message_ ? ImVec2(float(pointer_px_.x), float(pointer_px_.y)) : io.MousePos;
            io.MousePos = ImVec2(pixels.x * points_per_pixel, pixels.y * points_per_pixel);
        }
        // Modifiers as the system holds them: pressed while the host had the keyboard, they still
        // make a drag fine (Shift) or a click a reset (Ctrl).
        io.KeyShift = held_before_change(VK_SHIFT);
        io.KeyCtrl = held_before_change(VK_CONTROL);
        io.KeyAlt = held_before_change(VK_MENU);
    }
    const auto started = FramePacer::Clock::now();
    runner_->draw_frame(*this);
    press_unseen_ = false;
    drag_unseen_ = false;
    release_unseen_ = false;
    keys_unseen_.reset();
    releases_unseen_.reset();
    pacer_.frame_drawn(started, FramePacer::Clock::now());
    follow_keyboard_focus();
}

void Win32EditorWindow::follow_keyboard_focus() {
    if (!hwnd_) return;
    EditorKeyboard state = editor_keyboard();
    if (keyboard_.release_focus_after_frame(state)) {
        keyboard_taken_away();
        state = editor_keyboard();
    }
    const HWND focus = GetFocus();
    if (editor_holds_keyboard(state) && focus != hwnd_) {
        SetFocus(hwnd_);
    } else if (!editor_holds_keyboard(state) && focus == hwnd_) {
        // Back to the host's window, which had it before a control of the editor took it.
        if (const HWND parent = GetParent(hwnd_)) SetFocus(parent);
    }
}

void Win32EditorWindow::resize_pixels(clapfw::WindowSize pixels) {
    SetWindowPos(hwnd_, nullptr, 0, 0, int(pixels.width), int(pixels.height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32EditorWindow::present() { SwapBuffers(dc_); }

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::open(const clap::Window& parent, clapfw::WindowSize physical, double scale,
                                                 clapfw::EditorWindowState& state, const HostServices& host,
                                                 EditorCallbacks callbacks) {
    if (!parent.api || std::strcmp(parent.api, clap::window_api_win32) != 0 || !parent.win32 || !(scale > 0.0))
        return nullptr;
    auto window = std::make_unique<Win32EditorWindow>(host, state);
    if (!window->open(static_cast<HWND>(parent.win32), physical, scale, std::move(callbacks))) return nullptr;
    return window;
}

} // namespace window
