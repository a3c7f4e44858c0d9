// The gui extension: one embedded editor window in the platform's own API ("win32" on Windows,
// "x11" on Linux), never floating; on Linux also the plug-in side of timer-support and
// posix-fd-support, which drive the editor. [main-thread]

#include <cmath>
#include <cstring>

#include "framework/editor_hooks.h"
#include "framework/extensions.h"
#include "framework/gui_sizes.h"
#include "framework/plugin_instance.h"

namespace clapfw {

namespace {

#if defined(_WIN32)
constexpr const char* platform_api = clap::window_api_win32;
#else
constexpr const char* platform_api = clap::window_api_x11;
#endif

// Null both when the plug-in pointer does not resolve to an instance and when the instance has no
// editor, so callers need one test.
EditorHooks* editor_of(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self ? self->editor() : nullptr;
}

// The null test has to come first, as strcmp may not be given a null pointer. Floating windows are
// refused whatever the API.
bool supported(const char* api, bool is_floating) { return api && !is_floating && std::strcmp(api, platform_api) == 0; }

bool CLAP_ABI_CALL gui_is_api_supported(const clap::Plugin* p, const char* api, bool is_floating) {
    return editor_of(p) && supported(api, is_floating);
}

bool CLAP_ABI_CALL gui_get_preferred_api(const clap::Plugin* p, const char** api, bool* is_floating) {
    if (!editor_of(p) || !api || !is_floating) return false;
    *api = platform_api;
    *is_floating = false;
    return true;
}

// Only marks the editor as created; the window itself is opened later by gui_set_parent, once
// there is a parent. gui.created gates set_parent, show, hide and destroy.
bool CLAP_ABI_CALL gui_create(const clap::Plugin* p, const char* api, bool is_floating) {
    auto* self = PluginInstance::from(p);
    if (!self || !self->editor() || !supported(api, is_floating)) return false;
    if (self->gui.created) {
        self->log(clap::log_host_misbehaving, "gui.create called while an editor exists: refused");
        return false;
    }
#if !defined(_WIN32)
    // A Linux editor runs on the host's timer and on the X connection's descriptor.
    const HostExtensions& host = self->host_extensions();
    // Refused before gui.created is set, so a failed create leaves nothing to undo.
    if (!host.timer_support || !host.posix_fd_support) return false;
#endif
    self->gui.created = true;
    return true;
}

// Can be repeated: the second call finds gui.created false and returns. close_window also runs
// when no parent was ever set, so it has to accept a window that was never opened. gui.scale is
// kept for the next create.
void CLAP_ABI_CALL gui_destroy(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    if (!self || !self->gui.created) return;
    self->editor()->close_window();
    self->editor()->window_state().set_open(false);
    self->gui.created = false;
}

bool CLAP_ABI_CALL gui_set_scale(const clap::Plugin* p, double scale) {
    auto* self = PluginInstance::from(p);
    // !(scale > 0.0) also catches NaN, for which scale <= 0.0 would be false; isfinite then
    // excludes infinity.
    if (!self || !self->editor() || !(scale > 0.0) || !std::isfinite(scale)) return false;
    // An open window was sized with the old scale, so the scale is fixed until it closes.
    if (self->editor()->window_state().is_open()) return false;
    self->gui.scale = scale;
    return true;
}

bool CLAP_ABI_CALL gui_get_size(const clap::Plugin* p, uint32_t* width, uint32_t* height) {
    auto* self = PluginInstance::from(p);
    if (!self || !self->editor() || !width || !height) return false;
    const WindowSize pixels = to_pixels(self->editor()->window_state().size(), self->gui.scale);
    *width = pixels.width;
    *height = pixels.height;
    return true;
}

bool CLAP_ABI_CALL gui_can_resize(const clap::Plugin*) { return false; }
bool CLAP_ABI_CALL gui_get_resize_hints(const clap::Plugin*, clap::GuiResizeHints*) { return false; }
bool CLAP_ABI_CALL gui_adjust_size(const clap::Plugin*, uint32_t*, uint32_t*) { return false; }

// Accepts a size but never applies one. If the stored size comes to 1600 by 1200 pixels, that pair
// succeeds and 1601 by 1200 fails, unless a resize to it is in progress.
bool CLAP_ABI_CALL gui_set_size(const clap::Plugin* p, uint32_t width, uint32_t height) {
    auto* self = PluginInstance::from(p);
    if (!self || !self->editor()) return false;
    const EditorWindowState& window = self->editor()->window_state();
    const WindowSize asked{width, height};
    if (to_pixels(window.size(), self->gui.scale) == asked) return true;
    // Inside our own resize request the host may confirm the size it is about to grant.
    const auto resizing_to = window.resizing_to();
    return resizing_to && to_pixels(*resizing_to, self->gui.scale) == asked;
}

// Second step after gui_create: checks that the parent belongs to this platform's API, then opens
// the window at the scaled size. A second parent is refused while the window is open.
bool CLAP_ABI_CALL gui_set_parent(const clap::Plugin* p, const clap::Window* window) {
    auto* self = PluginInstance::from(p);
    if (!self) return false;
    if (!self->gui.created) {
        self->log(clap::log_host_misbehaving, "gui.set_parent called before gui.create: refused");
        return false;
    }
    if (!window || !window->api || std::strcmp(window->api, platform_api) != 0) return false;
    EditorHooks* editor = self->editor();
    if (editor->window_state().is_open()) return false;
    const WindowSize pixels = to_pixels(editor->window_state().size(), self->gui.scale);
    if (!editor->open_window(*window, pixels, self->gui.scale)) return false;
    // Set only after success, so a failed open can be tried again and
    // request_resize_to_stored_size stays silent while the window is being made.
    editor->window_state().set_open(true);
    return true;
}

bool CLAP_ABI_CALL gui_set_transient(const clap::Plugin*, const clap::Window*) { return false; }
void CLAP_ABI_CALL gui_suggest_title(const clap::Plugin*, const char*) {}
// The embedded editor is shown and hidden with its parent window: nothing to do, and nothing failed.
bool CLAP_ABI_CALL gui_show(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self && self->gui.created;
}
bool CLAP_ABI_CALL gui_hide(const clap::Plugin* p) { return gui_show(p); }

#if !defined(_WIN32)
void CLAP_ABI_CALL timer_on_timer(const clap::Plugin* p, clap::Id timer_id) {
    if (EditorHooks* editor = editor_of(p)) editor->on_timer(timer_id);
}

void CLAP_ABI_CALL fd_on_fd(const clap::Plugin* p, int fd, uint32_t flags) {
    if (EditorHooks* editor = editor_of(p)) editor->on_fd(fd, flags);
}

const clap::PluginTimerSupport timer_extension{timer_on_timer};
const clap::PluginPosixFdSupport fd_extension{fd_on_fd};
#endif

const clap::PluginGui gui_extension{
    gui_is_api_supported, gui_get_preferred_api, gui_create,           gui_destroy,     gui_set_scale,
    gui_get_size,         gui_can_resize,        gui_get_resize_hints, gui_adjust_size, gui_set_size,
    gui_set_parent,       gui_set_transient,     gui_suggest_title,    gui_show,        gui_hide};

} // namespace

// id must not be null, as strcmp reads it directly. Without an editor no table is handed out, so
// the host sees no gui support at all.
const void* find_gui_extension(PluginInstance& instance, const char* id) {
    if (!instance.editor()) return nullptr;
    if (std::strcmp(id, clap::ext_gui) == 0) return &gui_extension;
#if !defined(_WIN32)
    if (std::strcmp(id, clap::ext_timer_support) == 0) return &timer_extension;
    if (std::strcmp(id, clap::ext_posix_fd_support) == 0) return &fd_extension;
#endif
    return nullptr;
}

void request_resize_to_stored_size(PluginInstance& instance) {
    EditorHooks* editor = instance.editor();
    const HostExtensions& host = instance.host_extensions();
    if (!editor || !editor->window_state().is_open() || !host.gui || !host.gui->request_resize) return;
    const WindowSize pixels = to_pixels(editor->window_state().size(), instance.gui.scale);
    host.gui->request_resize(instance.host(), pixels.width, pixels.height);
}

} // namespace clapfw
