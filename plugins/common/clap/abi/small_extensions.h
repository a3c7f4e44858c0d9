/*
 * Collects small, unrelated tables, each found by its id string through get_extension.
 * Plugin-prefixed tables are implemented by the plug-in and called by the host; Host-prefixed ones
 * go the other way, such as changed, by which the plug-in announces a new latency.
 */
#pragma once
// Latency, tail, render mode, remote controls, thread check, voice info and the host's log.

#include "abi/plugin.h"

namespace clap {

inline constexpr char ext_latency[] = "clap.latency";
inline constexpr char ext_tail[] = "clap.tail";
inline constexpr char ext_render[] = "clap.render";
inline constexpr char ext_remote_controls[] = "clap.remote-controls/2";
inline constexpr char ext_thread_check[] = "clap.thread-check";
inline constexpr char ext_voice_info[] = "clap.voice-info";
inline constexpr char ext_log[] = "clap.log";

struct PluginLatency {
    uint32_t(CLAP_ABI_CALL* get)(const Plugin*);
};
struct HostLatency {
    void(CLAP_ABI_CALL* changed)(const Host*);
};

struct PluginTail {
    uint32_t(CLAP_ABI_CALL* get)(const Plugin*);
};
// The largest int32_t, 2147483647, although get returns uint32_t: the value stays positive even
// when it is read as signed.
inline constexpr uint32_t infinite_tail = INT32_MAX;

enum RenderMode : int32_t { render_realtime = 0, render_offline = 1 };
struct PluginRender {
    bool(CLAP_ABI_CALL* has_hard_realtime_requirement)(const Plugin*);
    // mode travels as int32_t, the underlying type of RenderMode, so a value outside the enum can
    // arrive.
    bool(CLAP_ABI_CALL* set)(const Plugin*, int32_t mode);
};
static_assert(sizeof(PluginRender) == 16);

inline constexpr std::size_t remote_controls_count = 8;
struct RemoteControlsPage {
    char section_name[name_size];
    Id page_id;
    char page_name[name_size];
    Id param_ids[remote_controls_count];
    bool is_for_preset;
};
// 256 + 4 + 256 + 8 * 4 = 548; the bool makes 549, and tail padding rounds that up to a multiple
// of 4, 552.
static_assert(sizeof(RemoteControlsPage) == 552);
static_assert(offsetof(RemoteControlsPage, page_name) == 260);
static_assert(offsetof(RemoteControlsPage, param_ids) == 516);

struct PluginRemoteControls {
    uint32_t(CLAP_ABI_CALL* count)(const Plugin*);
    bool(CLAP_ABI_CALL* get)(const Plugin*, uint32_t page_index, RemoteControlsPage* page);
};
static_assert(sizeof(PluginRemoteControls) == 16);

struct HostThreadCheck {
    // Both functions answer for the thread that makes the call.
    bool(CLAP_ABI_CALL* is_main_thread)(const Host*);
    bool(CLAP_ABI_CALL* is_audio_thread)(const Host*);
};
static_assert(sizeof(HostThreadCheck) == 16);

struct HostVoiceInfo {
    void(CLAP_ABI_CALL* changed)(const Host*);
};

enum LogSeverity : int32_t {
    log_debug = 0,
    log_info = 1,
    log_warning = 2,
    log_error = 3,
    log_fatal = 4,
    log_host_misbehaving = 5, // the host broke the contract
    log_plugin_misbehaving = 6,
};
struct HostLog {
    void(CLAP_ABI_CALL* log)(const Host*, int32_t severity, const char* message); // [thread-safe]
};
static_assert(sizeof(HostLog) == 8);

} // namespace clap
