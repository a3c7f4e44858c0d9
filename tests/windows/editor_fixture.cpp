#include "editor_fixture.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "abi/gui.h"

namespace window::test {

namespace {

constexpr wchar_t parent_class[] = L"StavelTestHostWindow";

// A context of the test's own on the child's device context: the child's pixel format is already
// set by the plug-in, so the context binds the same drawable the editor presents into.
class ChildGl {
public:
    explicit ChildGl(HWND child)
        : child_(child), dc_(child ? GetDC(child) : nullptr), previous_dc_(wglGetCurrentDC()),
          previous_context_(wglGetCurrentContext()) {
        if (!dc_) return;
        context_ = wglCreateContext(dc_);
        ok_ = context_ && wglMakeCurrent(dc_, context_);
    }
    ~ChildGl() {
        if (previous_context_) wglMakeCurrent(previous_dc_, previous_context_);
        else wglMakeCurrent(nullptr, nullptr);
        if (context_) wglDeleteContext(context_);
        if (dc_) ReleaseDC(child_, dc_);
    }
    ChildGl(const ChildGl&) = delete;
    ChildGl& operator=(const ChildGl&) = delete;
    bool ok() const { return ok_; }
    HDC dc() const { return dc_; }

private:
    HWND child_;
    HDC dc_;
    HDC previous_dc_;
    HGLRC previous_context_;
    HGLRC context_ = nullptr;
    bool ok_ = false;
};

LPARAM client_point(int x, int y) { return MAKELPARAM(x, y); }

// The host's window: records the keys it gets, from the system or passed on by the editor.
LRESULT CALLBACK host_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN) EditorFixture::host_key_presses().push_back(wparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace

HWND EditorFixture::create_parent() {
    // Large enough for the biggest editor a test asks for; no window manager sizes it.
    return CreateWindowExW(0, parent_class, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 2000,
                           1500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void EditorFixture::SetUp() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = host_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = parent_class;
    RegisterClassExW(&window_class); // a second test finds it registered already

    module_ = std::make_unique<clapfw::hosting::LoadedModule>(STAVEL_CLAP_PATH);
    ASSERT_NE(module_->entry(), nullptr) << module_->error();
    instance_ = std::make_unique<clapfw::hosting::PluginHandle>(module_->entry(), host_, plugin_id);
    ASSERT_TRUE(*instance_);
    gui_ = instance_->extension<clap::PluginGui>(clap::ext_gui);
    ASSERT_NE(gui_, nullptr);

    // One host window for the whole program, as a host keeps its main window: wine takes about
    // two seconds to destroy a shown top-level window when no window manager answers it.
    static HWND host_window = nullptr;
    if (!host_window || !IsWindow(host_window)) host_window = create_parent();
    parent_ = host_window;
    ASSERT_NE(parent_, nullptr);
    // The host has the keyboard, as a DAW's main window does.
    SetForegroundWindow(parent_);
    SetFocus(parent_);
    host_key_presses().clear();
    pump(20);
}

void EditorFixture::TearDown() {
    if (instance_ && *instance_ && gui_) close_editor();
    instance_.reset();
    module_.reset();
    pump(10);
}

::testing::AssertionResult EditorFixture::open_editor(double scale) {
    if (!gui_->create(plugin(), clap::window_api_win32, false)) return ::testing::AssertionFailure() << "gui create";
    if (!gui_->set_scale(plugin(), scale)) return ::testing::AssertionFailure() << "gui set_scale";
    clap::Window window{};
    window.api = clap::window_api_win32;
    window.win32 = parent_;
    if (!gui_->set_parent(plugin(), &window)) return ::testing::AssertionFailure() << "gui set_parent";
    return ::testing::AssertionSuccess();
}

void EditorFixture::close_editor() { gui_->destroy(plugin()); }

void EditorFixture::pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Timer messages come whenever a timer is due, so with slow frames the queue is never
        // empty: the deadline is checked after every message.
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

HWND EditorFixture::child() const { return parent_ ? GetWindow(parent_, GW_CHILD) : nullptr; }

Size EditorFixture::child_size() const {
    RECT rect{};
    if (!child() || !GetClientRect(child(), &rect)) return {};
    return {uint32_t(rect.right - rect.left), uint32_t(rect.bottom - rect.top)};
}

Size EditorFixture::gui_size() const {
    Size size;
    if (!gui_->get_size(plugin(), &size.width, &size.height)) return {};
    return size;
}

Image EditorFixture::capture() const {
    Image image;
    const Size size = child_size();
    const ChildGl gl(child());
    if (!gl.ok() || size.width == 0) return image;
    // The editor swaps after every frame, so its last frame is in the front buffer. Wine draws an
    // embedded GL child into an off-screen drawable whose swap leaves the frame in the back
    // buffer and the front one black; the editor never draws pure black over the whole window,
    // so the buffer that holds anything else is the frame.
    std::vector<uint8_t> bottom_up(std::size_t(size.width) * size.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bool found = false;
    for (const GLenum buffer : {GL_FRONT, GL_BACK}) {
        glReadBuffer(buffer);
        glReadPixels(0, 0, GLsizei(size.width), GLsizei(size.height), GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
        if (glGetError() != GL_NO_ERROR) continue;
        found = std::any_of(bottom_up.begin(), bottom_up.end(), [](uint8_t v) { return v != 0; });
        if (found) break;
    }
    if (!found) return image;
    image.width = size.width;
    image.height = size.height;
    image.rgb.resize(bottom_up.size());
    const std::size_t row = std::size_t(size.width) * 3;
    for (uint32_t y = 0; y < size.height; ++y)
        std::copy_n(bottom_up.begin() + std::ptrdiff_t((size.height - 1 - y) * row), row,
                    image.rgb.begin() + std::ptrdiff_t(y * row));
    return image;
}

bool EditorFixture::overpaint(Rgb colour) const {
    const ChildGl gl(child());
    if (!gl.ok()) return false;
    const Size size = child_size();
    glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    glClearColor(float(colour.r) / 255.0f, float(colour.g) / 255.0f, float(colour.b) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(gl.dc());
    return glGetError() == GL_NO_ERROR;
}

void EditorFixture::send_motion(int x, int y, bool button_held) {
    // The backend reads the pointer from the system on every frame: put it there, then tell the
    // window, as the system does when the pointer moves over it.
    POINT screen{x, y};
    ClientToScreen(child(), &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(child(), WM_MOUSEMOVE, button_held ? MK_LBUTTON : 0, client_point(x, y));
}

void EditorFixture::send_button(bool down, int x, int y) {
    SendMessageW(child(), down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, client_point(x, y));
}

void EditorFixture::click(int x, int y) {
    // Each step gets a frame of its own even when frames are slow: the backend reads the pointer
    // from the system when a frame starts.
    send_motion(x, y, false);
    pump(150);
    send_button(true, x, y);
    pump(150);
    send_button(false, x, y);
    pump(150);
}

bool EditorFixture::pump_until(const std::function<bool()>& done, int max_milliseconds) {
    for (int waited = 0; waited < max_milliseconds && !done(); waited += 10) pump(10);
    return done();
}

void EditorFixture::press_key(WPARAM virtual_key, wchar_t typed) {
    const auto scan = LPARAM(MapVirtualKeyW(UINT(virtual_key), MAPVK_VK_TO_VSC)) << 16;
    const HWND focus = GetFocus() ? GetFocus() : parent_;
    SendMessageW(focus, WM_KEYDOWN, virtual_key, 1 | scan);
    if (typed != 0) SendMessageW(GetFocus() ? GetFocus() : parent_, WM_CHAR, WPARAM(typed), 1 | scan);
    // The release goes where the keyboard is now: pressing may have moved it.
    SendMessageW(GetFocus() ? GetFocus() : parent_, WM_KEYUP, virtual_key, 1 | scan | (LPARAM(3) << 30));
    pump(60);
}

std::vector<WPARAM>& EditorFixture::host_key_presses() {
    static std::vector<WPARAM> presses;
    return presses;
}

} // namespace window::test
