// Audio ports, audio-port configurations and the note port. [main-thread]

#include <cstdio>
#include <cstring>

#include "framework/extensions.h"
#include "framework/plugin_instance.h"

namespace clapfw {

namespace {

// Takes the array by reference so that sizeof is the whole buffer, not a pointer. A longer name is
// cut to fit and still ends in a terminator; a null source gives an empty name.
void copy_name(char (&dst)[clap::name_size], const char* src) { std::snprintf(dst, sizeof(dst), "%s", src ? src : ""); }

// Null stands for both an unresolved instance and a definition without configurations, so the
// vector is never indexed while empty. The index itself is not checked here: port_config_index()
// must stay below the list's size. The result points into the definition and is not a copy.
const PortConfig* current_config(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    if (!self || self->definition().port_configs.empty()) return nullptr;
    return &self->definition().port_configs[self->port_config_index()];
}

// One main input and one main output, processed in place.
uint32_t CLAP_ABI_CALL audio_ports_count(const clap::Plugin* p, bool) { return current_config(p) ? 1 : 0; }

bool CLAP_ABI_CALL audio_ports_get(const clap::Plugin* p, uint32_t index, bool is_input, clap::AudioPortInfo* info) {
    const PortConfig* config = current_config(p);
    if (!config || !info || index != 0) return false;
    // Clearing first leaves no stale host bytes in fields that are not assigned below.
    std::memset(info, 0, sizeof(*info));
    info->id = is_input ? 0 : 1;
    copy_name(info->name, is_input ? "Input" : "Output");
    info->flags = clap::audio_port_is_main;
    info->channel_count = config->channels;
    info->port_type = config->port_type;
    // Names the id of the opposite port: input 0 pairs with output 1, and output 1 with input 0.
    // It must change together with the ids above.
    info->in_place_pair = is_input ? 1 : 0;
    return true;
}

uint32_t CLAP_ABI_CALL configs_count(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self ? uint32_t(self->definition().port_configs.size()) : 0;
}

// Describes any listed configuration, selected or not. Input and output share one channel count
// and port type, as in audio_ports_get, so the two answers agree for the same configuration.
bool CLAP_ABI_CALL configs_get(const clap::Plugin* p, uint32_t index, clap::AudioPortsConfig* config) {
    auto* self = PluginInstance::from(p);
    if (!self || !config || index >= self->definition().port_configs.size()) return false;
    const PortConfig& c = self->definition().port_configs[index];
    std::memset(config, 0, sizeof(*config));
    config->id = c.id;
    copy_name(config->name, c.name);
    config->input_port_count = 1;
    config->output_port_count = 1;
    config->has_main_input = true;
    config->main_input_channel_count = c.channels;
    config->main_input_port_type = c.port_type;
    config->has_main_output = true;
    config->main_output_channel_count = c.channels;
    config->main_output_port_type = c.port_type;
    return true;
}

// Takes the id that configs_get reported, not a position in the list.
bool CLAP_ABI_CALL configs_select(const clap::Plugin* p, clap::Id id) {
    auto* self = PluginInstance::from(p);
    return self && self->select_port_config(id);
}

uint32_t CLAP_ABI_CALL note_ports_count(const clap::Plugin* p, bool is_input) {
    auto* self = PluginInstance::from(p);
    return self && is_input && self->definition().note_input_name ? 1 : 0;
}

// Refuses under the same conditions that make note_ports_count answer 0, so the count and the
// details can't disagree.
bool CLAP_ABI_CALL note_ports_get(const clap::Plugin* p, uint32_t index, bool is_input, clap::NotePortInfo* info) {
    auto* self = PluginInstance::from(p);
    if (!self || !info || !is_input || index != 0 || !self->definition().note_input_name) return false;
    std::memset(info, 0, sizeof(*info));
    info->id = 0;
    // These are the two dialects decode_note understands; a new one needs a branch there too.
    info->supported_dialects = clap::note_dialect_clap | clap::note_dialect_midi;
    info->preferred_dialect = clap::note_dialect_clap;
    copy_name(info->name, self->definition().note_input_name);
    return true;
}

} // namespace

// The extern declarations in extensions.h give these const tables external linkage; without them
// each would be private to its translation unit.
const clap::PluginAudioPorts audio_ports_extension{audio_ports_count, audio_ports_get};
const clap::PluginAudioPortsConfig audio_ports_config_extension{configs_count, configs_get, configs_select};
const clap::PluginNotePorts note_ports_extension{note_ports_count, note_ports_get};

} // namespace clapfw
