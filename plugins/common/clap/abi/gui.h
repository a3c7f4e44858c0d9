/*
 * Declares the function tables through which a host embeds and sizes a plug-in's editor, and those
 * that lend it timers and file descriptor events. Plugin tables are called by the host and Host
 * tables by the plug-in, each call taking the object it concerns. The order of the members is the
 * binary interface: moving one would make the other side call the wrong function.
 */
#pragma once
// The editor extension, plus the host services a Linux editor runs on (timers and file descriptors).

#include "abi/plugin.h"

namespace clap {

// Extensions are looked up by these strings, so they must match the other side's character for
// character.
inline constexpr char ext_gui[] = "clap.gui";
inline constexpr char ext_timer_support[] = "clap.timer-support";
inline constexpr char ext_posix_fd_support[] = "clap.posix-fd-support";

inline constexpr char window_api_win32[] = "win32";
inline constexpr char window_api_cocoa[] = "cocoa";
inline constexpr char window_api_x11[] = "x11";
inline constexpr char window_api_wayland[] = "wayland";

// api names the windowing system and thereby which union member may be read.
struct Window {
    const char* api;
    union {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};
// unsigned long has only 4 bytes on 64-bit Windows; the pointer members keep the union at 8.
static_assert(sizeof(Window) == 16);
static_assert(offsetof(Window, x11) == 8);

struct GuiResizeHints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};
// The three bools fill bytes 0 to 2, and one byte of padding puts the widths at 4 and 8.
static_assert(sizeof(GuiResizeHints) == 12);

struct PluginGui {
    bool(CLAP_ABI_CALL* is_api_supported)(const Plugin*, const char* api, bool is_floating);
    bool(CLAP_ABI_CALL* get_preferred_api)(const Plugin*, const char** api, bool* is_floating);
    bool(CLAP_ABI_CALL* create)(const Plugin*, const char* api, bool is_floating);
    void(CLAP_ABI_CALL* destroy)(const Plugin*);
    bool(CLAP_ABI_CALL* set_scale)(const Plugin*, double scale);
    bool(CLAP_ABI_CALL* get_size)(const Plugin*, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI_CALL* can_resize)(const Plugin*);
    bool(CLAP_ABI_CALL* get_resize_hints)(const Plugin*, GuiResizeHints* hints);
    bool(CLAP_ABI_CALL* adjust_size)(const Plugin*, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI_CALL* set_size)(const Plugin*, uint32_t width, uint32_t height);
    bool(CLAP_ABI_CALL* set_parent)(const Plugin*, const Window* window);
    bool(CLAP_ABI_CALL* set_transient)(const Plugin*, const Window* window);
    void(CLAP_ABI_CALL* suggest_title)(const Plugin*, const char* title);
    bool(CLAP_ABI_CALL* show)(const Plugin*);
    bool(CLAP_ABI_CALL* hide)(const Plugin*);
};
// Fifteen pointers of 8 bytes make 120; set_parent, the eleventh, therefore sits at 80.
static_assert(sizeof(PluginGui) == 120);
static_assert(offsetof(PluginGui, set_parent) == 80);

struct HostGui {
    void(CLAP_ABI_CALL* resize_hints_changed)(const Host*);
    bool(CLAP_ABI_CALL* request_resize)(const Host*, uint32_t width, uint32_t height);
    bool(CLAP_ABI_CALL* request_show)(const Host*);
    bool(CLAP_ABI_CALL* request_hide)(const Host*);
    void(CLAP_ABI_CALL* closed)(const Host*, bool was_destroyed);
};
static_assert(sizeof(HostGui) == 40);

struct PluginTimerSupport {
    void(CLAP_ABI_CALL* on_timer)(const Plugin*, Id timer_id);
};
// register_timer writes the new id to timer_id. The plug-in keeps it to recognise its on_timer
// calls and to unregister later.
struct HostTimerSupport {
    bool(CLAP_ABI_CALL* register_timer)(const Host*, uint32_t period_ms, Id* timer_id);
    bool(CLAP_ABI_CALL* unregister_timer)(const Host*, Id timer_id);
};
static_assert(sizeof(HostTimerSupport) == 16);

// Bits combine: 3 asks for both reading and writing.
enum PosixFdFlags : uint32_t { fd_read = 1u << 0, fd_write = 1u << 1, fd_error = 1u << 2 };
struct PluginPosixFdSupport {
    void(CLAP_ABI_CALL* on_fd)(const Plugin*, int fd, uint32_t flags);
};
// The descriptor itself is the key, so modify_fd and unregister_fd take the same fd that was
// registered.
struct HostPosixFdSupport {
    bool(CLAP_ABI_CALL* register_fd)(const Host*, int fd, uint32_t flags);
    bool(CLAP_ABI_CALL* modify_fd)(const Host*, int fd, uint32_t flags);
    bool(CLAP_ABI_CALL* unregister_fd)(const Host*, int fd);
};
static_assert(sizeof(HostPosixFdSupport) == 24);

} // namespace clap
