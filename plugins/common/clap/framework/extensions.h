#pragma once
// The static tables of CLAP callbacks. Each callback finds its PluginInstance through
// plugin_data and rejects null pointers and out-of-range indexes with a false answer.

#include "abi/gui.h"
#include "abi/params.h"
#include "abi/ports.h"
#include "abi/small_extensions.h"
#include "abi/state.h"

namespace clapfw {

class PluginInstance;

void install_plugin_calls(clap::Plugin& plugin);

extern const clap::PluginAudioPorts audio_ports_extension;
extern const clap::PluginAudioPortsConfig audio_ports_config_extension;
extern const clap::PluginNotePorts note_ports_extension;
extern const clap::PluginParams params_extension;
extern const clap::PluginLatency latency_extension;
extern const clap::PluginTail tail_extension;
extern const clap::PluginRender render_extension;
extern const clap::PluginRemoteControls remote_controls_extension;

// Extensions added by other units of the framework (state, editor); null when not built in.
const void* find_state_extension(PluginInstance& instance, const char* id);
const void* find_gui_extension(PluginInstance& instance, const char* id);

// After a state load: asks the host to resize an open editor to the stored size x scale.
void request_resize_to_stored_size(PluginInstance& instance);

} // namespace clapfw
