// The clap::Plugin function table. Thread of each call as the host contract states it.

#include <cstring>

#include "framework/extensions.h"
#include "framework/plugin_instance.h"

namespace clapfw {

namespace {

// [main-thread]
bool CLAP_ABI_CALL plugin_init(const clap::Plugin* p) {
    // A null plug-in pointer, or one whose plugin_data is empty, yields no instance; init then
    // answers false, which tells the host to give the plug-in up.
    auto* self = PluginInstance::from(p);
    return self && self->init();
}

// [main-thread]
void CLAP_ABI_CALL plugin_destroy(const clap::Plugin* p) { delete PluginInstance::from(p); }

// [main-thread & !active]
bool CLAP_ABI_CALL plugin_activate(const clap::Plugin* p, double sample_rate, uint32_t min_frames,
                                   uint32_t max_frames) {
    auto* self = PluginInstance::from(p);
    return self && self->activate(sample_rate, min_frames, max_frames);
}

// [main-thread & active]
void CLAP_ABI_CALL plugin_deactivate(const clap::Plugin* p) {
    if (auto* self = PluginInstance::from(p)) self->deactivate();
}

// [audio-thread & active & !processing]
bool CLAP_ABI_CALL plugin_start_processing(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self && self->start_processing();
}

// [audio-thread & active & processing]
void CLAP_ABI_CALL plugin_stop_processing(const clap::Plugin* p) {
    if (auto* self = PluginInstance::from(p)) self->stop_processing();
}

// [audio-thread & active]
void CLAP_ABI_CALL plugin_reset(const clap::Plugin* p) {
    if (auto* self = PluginInstance::from(p)) self->reset();
}

// [audio-thread & active & processing]
int32_t CLAP_ABI_CALL plugin_process(const clap::Plugin* p, const clap::Process* process) {
    auto* self = PluginInstance::from(p);
    // Without an instance the block is reported as an error and the output buffers are left
    // untouched.
    return self ? self->process(process) : clap::process_error;
}

// [thread-safe]
const void* CLAP_ABI_CALL plugin_get_extension(const clap::Plugin* p, const char* id) {
    auto* self = PluginInstance::from(p);
    // A null id is turned away here, because get_extension hands it straight to strcmp, which
    // cannot take null.
    return self && id ? self->get_extension(id) : nullptr;
}

// [main-thread]
void CLAP_ABI_CALL plugin_on_main_thread(const clap::Plugin* p) {
    if (auto* self = PluginInstance::from(p)) self->on_main_thread();
}

} // namespace

// Runs inside the PluginInstance constructor, so the table is filled before the host can receive
// the object. The constructor sets desc and plugin_data itself; the calls above depend on
// plugin_data to find their instance.
void install_plugin_calls(clap::Plugin& plugin) {
    plugin.init = plugin_init;
    plugin.destroy = plugin_destroy;
    plugin.activate = plugin_activate;
    plugin.deactivate = plugin_deactivate;
    plugin.start_processing = plugin_start_processing;
    plugin.stop_processing = plugin_stop_processing;
    plugin.reset = plugin_reset;
    plugin.process = plugin_process;
    plugin.get_extension = plugin_get_extension;
    plugin.on_main_thread = plugin_on_main_thread;
}

// Ids are compared by text, since the host's pointer need not be the one held here. Null means the
// extension is not supported.
const void* PluginInstance::get_extension(const char* id) {
    if (std::strcmp(id, clap::ext_audio_ports) == 0) return &audio_ports_extension;
    if (std::strcmp(id, clap::ext_audio_ports_config) == 0) return &audio_ports_config_extension;
    // Depends on the definition: a plug-in without a note input name answers null, so the host
    // sees no note ports at all.
    if (std::strcmp(id, clap::ext_note_ports) == 0)
        return definition_.note_input_name ? &note_ports_extension : nullptr;
    if (std::strcmp(id, clap::ext_params) == 0) return &params_extension;
    if (std::strcmp(id, clap::ext_latency) == 0) return &latency_extension;
    if (std::strcmp(id, clap::ext_tail) == 0) return &tail_extension;
    if (std::strcmp(id, clap::ext_render) == 0) return &render_extension;
    if (std::strcmp(id, clap::ext_remote_controls) == 0) return &remote_controls_extension;
    // The state lookup is asked first and a non-null answer ends the search. The gui lookup comes
    // last, so its null becomes the answer for an unknown id.
    if (const void* state = find_state_extension(*this, id)) return state;
    return find_gui_extension(*this, id);
}

} // namespace clapfw
