/*
 * Declares the two function tables that carry parameter traffic between host and plug-in. A host
 * walks the indices below count with get_info, then passes the id it found there, not the index,
 * to the value and text calls. Flags are single bits and combine with |. Field order and width are
 * the binary contract, and a change that moves a pinned offset stops the build.
 */
#pragma once
// The parameters extension, plug-in and host sides.

#include "abi/events.h"
#include "abi/plugin.h"

namespace clap {

inline constexpr char ext_params[] = "clap.params";

enum ParamInfoFlags : uint32_t {
    param_is_stepped = 1u << 0,
    param_is_periodic = 1u << 1,
    param_is_hidden = 1u << 2,
    param_is_readonly = 1u << 3,
    param_is_bypass = 1u << 4,
    param_is_automatable = 1u << 5,
    param_is_automatable_per_note_id = 1u << 6,
    param_is_automatable_per_key = 1u << 7,
    param_is_automatable_per_channel = 1u << 8,
    param_is_automatable_per_port = 1u << 9,
    param_is_modulatable = 1u << 10,
    param_is_modulatable_per_note_id = 1u << 11,
    param_is_modulatable_per_key = 1u << 12,
    param_is_modulatable_per_channel = 1u << 13,
    param_is_modulatable_per_port = 1u << 14,
    param_requires_process = 1u << 15,
    param_is_enum = 1u << 16,
};

struct ParamInfo {
    Id id;
    uint32_t flags;
    void* cookie;
    char name[name_size];
    char module[path_size];
    double min_value;
    double max_value;
    double default_value;
};
// 4 + 4 + 8 + 256 + 1024 + 3 * 8 = 1320, with no padding anywhere. The sum needs 8-byte pointers,
// so a 32-bit build stops here.
static_assert(sizeof(ParamInfo) == 1320);
static_assert(offsetof(ParamInfo, cookie) == 8);
static_assert(offsetof(ParamInfo, name) == 16);
static_assert(offsetof(ParamInfo, module) == 272);
static_assert(offsetof(ParamInfo, min_value) == 1296);
static_assert(offsetof(ParamInfo, default_value) == 1312);

struct PluginParams {
    uint32_t(CLAP_ABI_CALL* count)(const Plugin*);
    bool(CLAP_ABI_CALL* get_info)(const Plugin*, uint32_t param_index, ParamInfo* info);
    bool(CLAP_ABI_CALL* get_value)(const Plugin*, Id param_id, double* out_value);
    // out_capacity is in bytes and has to cover the terminating zero as well: a text of 7 bytes
    // needs 8.
    bool(CLAP_ABI_CALL* value_to_text)(const Plugin*, Id param_id, double value, char* out, uint32_t out_capacity);
    bool(CLAP_ABI_CALL* text_to_value)(const Plugin*, Id param_id, const char* text, double* out_value);
    void(CLAP_ABI_CALL* flush)(const Plugin*, const InputEvents* in, const OutputEvents* out);
};
static_assert(sizeof(PluginParams) == 48);

enum ParamRescanFlags : uint32_t {
    param_rescan_values = 1u << 0,
    param_rescan_text = 1u << 1,
    param_rescan_info = 1u << 2,
    param_rescan_all = 1u << 3,
};

struct HostParams {
    void(CLAP_ABI_CALL* rescan)(const Host*, uint32_t flags);
    void(CLAP_ABI_CALL* clear)(const Host*, Id param_id, uint32_t flags);
    void(CLAP_ABI_CALL* request_flush)(const Host*);
};
static_assert(sizeof(HostParams) == 24);

} // namespace clap
