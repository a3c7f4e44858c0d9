/*
 * Lets a host enumerate a plug-in's ports and switch between whole port layouts. The pattern is
 * the same in the three tables: the host asks count, then calls get with an index below it and a
 * struct of its own for the plug-in to fill. Audio and note ports are numbered separately for each
 * direction, so is_input must match between the two calls. Layouts are listed by index but
 * selected by the id their entry carries.
 */
#pragma once
// Extensions that describe the plug-in's audio and note ports.

#include "abi/plugin.h"

namespace clap {

inline constexpr char ext_audio_ports[] = "clap.audio-ports";
inline constexpr char ext_audio_ports_config[] = "clap.audio-ports-config";
inline constexpr char ext_note_ports[] = "clap.note-ports";

inline constexpr char port_mono[] = "mono";
inline constexpr char port_stereo[] = "stereo";

enum AudioPortFlags : uint32_t {
    audio_port_is_main = 1u << 0,
    audio_port_supports_64bits = 1u << 1,
    audio_port_prefers_64bits = 1u << 2,
    audio_port_requires_common_sample_size = 1u << 3,
};

struct AudioPortInfo {
    Id id;
    char name[name_size];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    Id in_place_pair;
};
static_assert(sizeof(AudioPortInfo) == 288);
static_assert(offsetof(AudioPortInfo, flags) == 260);
// channel_count ends at 268, so 4 bytes of padding align the pointer at 272. The last Id ends at
// 284 and tail padding rounds the struct up to 288.
static_assert(offsetof(AudioPortInfo, port_type) == 272);
static_assert(offsetof(AudioPortInfo, in_place_pair) == 280);

struct PluginAudioPorts {
    uint32_t(CLAP_ABI_CALL* count)(const Plugin*, bool is_input);
    bool(CLAP_ABI_CALL* get)(const Plugin*, uint32_t index, bool is_input, AudioPortInfo* info);
};
static_assert(sizeof(PluginAudioPorts) == 16);

struct AudioPortsConfig {
    Id id;
    char name[name_size];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};
static_assert(sizeof(AudioPortsConfig) == 304);
// Each bool takes one byte, and 3 more pad it to the next uint32_t: 268 to 272, then 288 to 292.
static_assert(offsetof(AudioPortsConfig, has_main_input) == 268);
static_assert(offsetof(AudioPortsConfig, main_input_channel_count) == 272);
static_assert(offsetof(AudioPortsConfig, main_input_port_type) == 280);
static_assert(offsetof(AudioPortsConfig, has_main_output) == 288);
static_assert(offsetof(AudioPortsConfig, main_output_channel_count) == 292);
static_assert(offsetof(AudioPortsConfig, main_output_port_type) == 296);

struct PluginAudioPortsConfig {
    uint32_t(CLAP_ABI_CALL* count)(const Plugin*);
    bool(CLAP_ABI_CALL* get)(const Plugin*, uint32_t index, AudioPortsConfig* config);
    bool(CLAP_ABI_CALL* select)(const Plugin*, Id config_id);
};
static_assert(sizeof(PluginAudioPortsConfig) == 24);

enum NoteDialect : uint32_t {
    note_dialect_clap = 1u << 0,
    note_dialect_midi = 1u << 1,
    note_dialect_midi_mpe = 1u << 2,
    note_dialect_midi2 = 1u << 3,
};

struct NotePortInfo {
    Id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[name_size];
};
// 4 + 4 + 4 + 256 = 268; nothing here needs more than 4-byte alignment, so there is no tail
// padding.
static_assert(sizeof(NotePortInfo) == 268);
static_assert(offsetof(NotePortInfo, name) == 12);

struct PluginNotePorts {
    uint32_t(CLAP_ABI_CALL* count)(const Plugin*, bool is_input);
    bool(CLAP_ABI_CALL* get)(const Plugin*, uint32_t index, bool is_input, NotePortInfo* info);
};
static_assert(sizeof(PluginNotePorts) == 16);

} // namespace clap
