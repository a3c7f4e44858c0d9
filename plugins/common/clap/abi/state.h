#pragma once
// Byte streams and the state extension.

#include "abi/plugin.h"

namespace clap {

inline constexpr char ext_state[] = "clap.state";

struct InputStream {
    void* ctx;
    // Returns the number of bytes read, 0 at the end, -1 on error. May read fewer than asked.
    int64_t(CLAP_ABI_CALL* read)(const InputStream*, void* buffer, uint64_t size);
};
static_assert(sizeof(InputStream) == 16);

struct OutputStream {
    void* ctx;
    // Returns the number of bytes written, -1 on error. May write fewer than asked.
    int64_t(CLAP_ABI_CALL* write)(const OutputStream*, const void* buffer, uint64_t size);
};
static_assert(sizeof(OutputStream) == 16);

struct PluginState {
    bool(CLAP_ABI_CALL* save)(const Plugin*, const OutputStream*);
    bool(CLAP_ABI_CALL* load)(const Plugin*, const InputStream*);
};
static_assert(sizeof(PluginState) == 16);

struct HostState {
    void(CLAP_ABI_CALL* mark_dirty)(const Host*);
};
static_assert(sizeof(HostState) == 8);

} // namespace clap
