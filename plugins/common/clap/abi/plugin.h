/*
 * Defines the chain of tables that takes a host from a loaded module to a running plug-in.
 * PluginEntry hands out a factory by id, PluginFactory lists descriptors by index and creates a
 * Plugin from a descriptor's id, and Plugin and Host then call each other, each getting further
 * tables from the other's get_extension. The function pointers take their own object as the first
 * argument, except those of PluginEntry, which has no instance.
 */
#pragma once
// Entry, factory, descriptor, plug-in and host: the core objects of the CLAP interface.

#include "abi/types.h"

namespace clap {

struct Process;

struct PluginDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated
};
static_assert(sizeof(PluginDescriptor) == 88);
// Version ends at byte 12 and the pointers need 8-byte alignment, so 4 bytes of padding put id at
// 16; nine pointers then give 16 + 72 = 88.
static_assert(offsetof(PluginDescriptor, id) == 16);
static_assert(offsetof(PluginDescriptor, description) == 72);
static_assert(offsetof(PluginDescriptor, features) == 80);

enum ProcessStatus : int32_t {
    process_error = 0,
    process_continue = 1,
    process_continue_if_not_quiet = 2,
    process_tail = 3,
    process_sleep = 4,
};

struct Plugin {
    const PluginDescriptor* desc;
    void* plugin_data;
    bool(CLAP_ABI_CALL* init)(const Plugin*);
    void(CLAP_ABI_CALL* destroy)(const Plugin*);
    bool(CLAP_ABI_CALL* activate)(const Plugin*, double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void(CLAP_ABI_CALL* deactivate)(const Plugin*);
    bool(CLAP_ABI_CALL* start_processing)(const Plugin*);
    void(CLAP_ABI_CALL* stop_processing)(const Plugin*);
    void(CLAP_ABI_CALL* reset)(const Plugin*);
    int32_t(CLAP_ABI_CALL* process)(const Plugin*, const Process*);
    const void*(CLAP_ABI_CALL* get_extension)(const Plugin*, const char* id);
    void(CLAP_ABI_CALL* on_main_thread)(const Plugin*);
};
static_assert(sizeof(Plugin) == 96);
static_assert(offsetof(Plugin, init) == 16);
// Two data pointers and seven functions come before process, so it sits at 9 * 8 = 72. Inserting
// or reordering members would make a host call the wrong function.
static_assert(offsetof(Plugin, process) == 72);
static_assert(offsetof(Plugin, on_main_thread) == 88);

struct Host {
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(CLAP_ABI_CALL* get_extension)(const Host*, const char* extension_id);
    void(CLAP_ABI_CALL* request_restart)(const Host*);
    void(CLAP_ABI_CALL* request_process)(const Host*);
    void(CLAP_ABI_CALL* request_callback)(const Host*);
};
static_assert(sizeof(Host) == 88);
static_assert(offsetof(Host, host_data) == 16);
static_assert(offsetof(Host, get_extension) == 56);
static_assert(offsetof(Host, request_callback) == 80);

inline constexpr char plugin_factory_id[] = "clap.plugin-factory";

struct PluginFactory {
    uint32_t(CLAP_ABI_CALL* get_plugin_count)(const PluginFactory*);
    const PluginDescriptor*(CLAP_ABI_CALL* get_plugin_descriptor)(const PluginFactory*, uint32_t index);
    // plugin_id is compared as text with PluginDescriptor::id; an id that matches no descriptor
    // gives null.
    const Plugin*(CLAP_ABI_CALL* create_plugin)(const PluginFactory*, const Host*, const char* plugin_id);
};
static_assert(sizeof(PluginFactory) == 24);

struct PluginEntry {
    Version clap_version;
    bool(CLAP_ABI_CALL* init)(const char* plugin_path);
    void(CLAP_ABI_CALL* deinit)();
    const void*(CLAP_ABI_CALL* get_factory)(const char* factory_id);
};
static_assert(sizeof(PluginEntry) == 40);
static_assert(offsetof(PluginEntry, init) == 16);
static_assert(offsetof(PluginEntry, get_factory) == 32);

} // namespace clap
