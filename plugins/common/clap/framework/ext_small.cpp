// Latency, tail, render mode and remote controls. [main-thread] unless stated.

#include "framework/extensions.h"
#include "framework/plugin_instance.h"

namespace clapfw {

namespace {

// The latency from the last successful activation; 0 before the first.
uint32_t CLAP_ABI_CALL latency_get(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self ? self->latency_samples() : 0;
}

// [main-thread, audio-thread]: answered from the status of the last processed block.
uint32_t CLAP_ABI_CALL tail_get(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self ? self->tail_samples() : 0;
}

bool CLAP_ABI_CALL render_has_hard_realtime_requirement(const clap::Plugin*) { return false; }

bool CLAP_ABI_CALL render_set(const clap::Plugin* p, int32_t mode) {
    auto* self = PluginInstance::from(p);
    if (!self || (mode != clap::render_realtime && mode != clap::render_offline)) return false;
    self->set_render_mode(mode); // recorded; processing is the same in both modes
    return true;
}

uint32_t CLAP_ABI_CALL remote_controls_count(const clap::Plugin*) { return 0; }
bool CLAP_ABI_CALL remote_controls_get(const clap::Plugin*, uint32_t, clap::RemoteControlsPage*) { return false; }

} // namespace

const clap::PluginLatency latency_extension{latency_get};
const clap::PluginTail tail_extension{tail_get};
const clap::PluginRender render_extension{render_has_hard_realtime_requirement, render_set};
const clap::PluginRemoteControls remote_controls_extension{remote_controls_count, remote_controls_get};

} // namespace clapfw
