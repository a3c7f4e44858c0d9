/*
 * Connects one CLAP plug-in instance to its hooks: host calls arrive here, are checked, and become
 * hook calls or parameter writes. init fetches the host's extensions, activate builds the engine
 * for a setup, and process runs blocks through it. lock_ keeps rebuilding and processing apart:
 * the rebuild holds it, while process, reset and start_processing only try it and, on a miss, fall
 * back to silence or leave reset_pending_ set for a later block. Editor edits wait in edits_ until
 * a processed block or a flush hands them over.
 */
#include "framework/plugin_instance.h"

#include <cstdio>
#include <cstring>

#include "abi/ports.h"
#include "framework/denormals.h"
#include "framework/editor_hooks.h"
#include "framework/extensions.h"

namespace clapfw {

namespace {

// The cast is unchecked, so T must be the struct that belongs to id. A null result means the host
// does not offer the extension, which is why each use tests the pointer first.
template <typename T>
const T* host_extension(const clap::Host* host, const char* id) {
    if (!host || !host->get_extension) return nullptr;
    return static_cast<const T*>(host->get_extension(host, id));
}

// Copies the host's input into the output buffer when they are not the same memory, and clears
// output channels that have no input.
void copy_input_to_output(const clap::AudioBuffer* in, const clap::AudioBuffer* out, uint32_t frames) {
    for (uint32_t c = 0; c < out->channel_count; ++c) {
        float* dst = out->data32[c];
        if (!dst) continue;
        // A null src covers three cases: no input buffer, no sample pointers, or fewer input than
        // output channels. With mono in and stereo out, channel 0 is copied and channel 1 cleared.
        const float* src = in && in->data32 && c < in->channel_count ? in->data32[c] : nullptr;
        if (src == dst) continue;
        // memmove rather than memcpy, because the two host buffers may overlap without starting at
        // the same address.
        if (src) std::memmove(dst, src, sizeof(float) * frames);
        else std::memset(dst, 0, sizeof(float) * frames);
    }
}

// True only when each channel has a 32-bit sample pointer, so later code can index data32 without
// testing again. A buffer with zero channels passes if the pointer array itself exists.
bool usable_buffer(const clap::AudioBuffer* buffer) {
    if (!buffer || !buffer->data32) return false;
    for (uint32_t c = 0; c < buffer->channel_count; ++c)
        if (!buffer->data32[c]) return false;
    return true;
}

// The sample rates are compared exactly, so even a tiny difference counts as a new setup and leads
// to a rebuild.
bool same_setup(const AudioSetup& a, const AudioSetup& b) {
    return a.channels == b.channels && a.sample_rate == b.sample_rate && a.min_frames == b.min_frames &&
           a.max_frames == b.max_frames;
}

} // namespace

// The hooks must exist before the editor is built, since the factory receives them. plugin_data is
// what lets from() find this object again when the host passes only the C struct.
PluginInstance::PluginInstance(const PluginDefinition& definition, const clap::Host* host)
    : definition_(definition), host_(host), hooks_(definition.create()) {
    plugin_.desc = definition.descriptor;
    plugin_.plugin_data = this;
    install_plugin_calls(plugin_);
    if (definition.create_editor) editor_ = definition.create_editor(*this, *hooks_);
}

PluginInstance::~PluginInstance() = default;

PluginInstance* PluginInstance::from(const clap::Plugin* plugin) {
    return plugin ? static_cast<PluginInstance*>(plugin->plugin_data) : nullptr;
}

// Host extensions are fetched here and not in the constructor because CLAP forbids calling
// get_extension before init.
bool PluginInstance::init() {
    host_ext_.latency = host_extension<clap::HostLatency>(host_, clap::ext_latency);
    host_ext_.params = host_extension<clap::HostParams>(host_, clap::ext_params);
    host_ext_.gui = host_extension<clap::HostGui>(host_, clap::ext_gui);
    host_ext_.state = host_extension<clap::HostState>(host_, clap::ext_state);
    host_ext_.log = host_extension<clap::HostLog>(host_, clap::ext_log);
    host_ext_.thread_check = host_extension<clap::HostThreadCheck>(host_, clap::ext_thread_check);
    host_ext_.timer_support = host_extension<clap::HostTimerSupport>(host_, clap::ext_timer_support);
    host_ext_.posix_fd_support = host_extension<clap::HostPosixFdSupport>(host_, clap::ext_posix_fd_support);
    return true;
}

// Selecting only records an index; activate reads the channel count from it. It is refused while
// active because the running engine was built for the old count. An unknown id leaves the
// selection as it was.
bool PluginInstance::select_port_config(clap::Id id) {
    if (active_) {
        log(clap::log_host_misbehaving, "audio-ports-config.select called while active: refused");
        return false;
    }
    for (std::size_t i = 0; i < definition_.port_configs.size(); ++i) {
        if (definition_.port_configs[i].id == id) {
            config_index_ = i; // used from the next initialize on
            return true;
        }
    }
    return false;
}

uint32_t PluginInstance::tail_samples() const {
    const int32_t status = last_status_.load(std::memory_order_relaxed);
    // UINT32_MAX tells the host the tail has no known end. Any other status, including the -1 set
    // by start_processing, gives 0.
    return status == clap::process_continue ? UINT32_MAX : 0;
}

void PluginInstance::log(int32_t severity, const std::string& message) const {
    if (host_ext_.log && host_ext_.log->log && host_) host_ext_.log->log(host_, severity, message.c_str());
}

// This only reports the mistake; the caller carries on either way. A host without the thread-check
// extension is not checked at all.
void PluginInstance::log_if_off_main_thread(const char* call) const {
    const clap::HostThreadCheck* check = host_ext_.thread_check;
    if (!check || !check->is_main_thread || check->is_main_thread(host_)) return;
    log(clap::log_host_misbehaving, std::string(call) + " called off the main thread");
}

bool PluginInstance::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    log_if_off_main_thread("activate");
    AudioSetup setup;
    // Needs at least one port configuration in the definition, as the index is used without a
    // range check.
    setup.channels = definition_.port_configs[config_index_].channels;
    setup.sample_rate = sample_rate;
    setup.min_frames = min_frames;
    setup.max_frames = max_frames;
    if (active_) return activate_again(setup);
    if (!run_initialize(setup)) return false;
    // Set only after the engine was built, so a refused first activation leaves the instance
    // inactive.
    active_ = true;
    initialized_once_ = true;
    return true;
}

// Some hosts activate an active instance. With the setup in force there is nothing to do; with
// another one it is the deactivation and activation the host meant, and a refusal keeps the
// running engine active.
bool PluginInstance::activate_again(const AudioSetup& setup) {
    if (same_setup(setup, setup_)) {
        log(clap::log_host_misbehaving, "activate called while already active: accepted, the setup is unchanged");
        return true;
    }
    log(clap::log_host_misbehaving, "activate called while already active: activating again with the new setup");
    if (run_initialize(setup)) return true;
    char kept[96];
    std::snprintf(kept, sizeof kept, "the activation at %g Hz stays in force", setup_.sample_rate);
    log(clap::log_error, kept);
    // active_ stays true and setup_ still describes the old engine, so the host may go on
    // processing although this call failed.
    return false;
}

// Shared by the first activation and a repeated one. The lock covers only the hook calls; logging
// and latency reporting follow once it is released, so no host callback runs while a block could
// miss the lock because of it.
bool PluginInstance::run_initialize(const AudioSetup& setup) {
    std::optional<uint32_t> latency;
    InitResult result;
    {
        InstanceLockGuard guard(lock_);
        result = hooks_->initialize(setup, latency);
        // Blocks already running get no start-processing call to reset the new engine.
        if (result.ok && is_processing()) run_reset_locked();
    }
    if (!result.ok) {
        char where[96];
        std::snprintf(where, sizeof where, "activation at %g Hz with %u channel%s refused: ", setup.sample_rate,
                      unsigned(setup.channels), setup.channels == 1 ? "" : "s");
        log(clap::log_error, where + result.refusal);
        return false;
    }
    // Stored only on success: setup_ must always describe the engine in force, because
    // activate_again compares against it and a state load rebuilds with it.
    setup_ = setup;
    report_latency(latency, true);
    return true;
}

void PluginInstance::deactivate() {
    log_if_off_main_thread("deactivate");
    if (!active_) log(clap::log_host_misbehaving, "deactivate called while not active");
    active_ = false; // the plug-in keeps what it built until the next activation replaces it
}

bool PluginInstance::start_processing() {
    // Tries the lock instead of waiting, so the calling thread never stalls behind a rebuild. On a
    // miss the flag makes the next process call that gets the lock reset first.
    if (lock_.try_lock()) {
        run_reset_locked();
        lock_.unlock();
    } else {
        reset_pending_.store(true, std::memory_order_relaxed);
    }
    // Forgets the status of the previous run, so tail_samples does not report an old tail before a
    // new block has finished.
    last_status_.store(-1, std::memory_order_relaxed);
    processing_.store(true, std::memory_order_relaxed);
    return true;
}

void PluginInstance::stop_processing() { processing_.store(false, std::memory_order_relaxed); }

void PluginInstance::reset() {
    if (lock_.try_lock()) {
        run_reset_locked();
        lock_.unlock();
    } else {
        reset_pending_.store(true, std::memory_order_relaxed);
    }
}

// The caller must hold lock_. Clearing the flag here means any reset also settles a pending one,
// so the engine is not reset twice.
void PluginInstance::run_reset_locked() {
    ScopedFlushDenormals ftz;
    reset_pending_.store(false, std::memory_order_relaxed);
    hooks_->reset();
}

void PluginInstance::report_latency(std::optional<uint32_t> new_latency, bool inside_activate) {
    // No latency from the hook means unchanged. The stored value is updated before the host is
    // told, so the re-activation after a restart finds it equal and does not ask again.
    if (!new_latency || *new_latency == latency_) return;
    latency_ = *new_latency;
    if (!host_ext_.latency || !host_) return;
    // Hosts accept latency-changed only while activating; an active plug-in asks for a restart
    // instead, and reports the value during the re-activation.
    if (inside_activate && !is_processing()) {
        if (host_ext_.latency->changed) host_ext_.latency->changed(host_);
    } else if (host_->request_restart) {
        host_->request_restart(host_);
    }
}

// Rebuilds the engine from freshly loaded parameters. While inactive there is nothing to rebuild,
// since the next activate does it. False tells the caller that the hook refused these values.
bool PluginInstance::reinitialize_after_load() {
    if (!active_) return true;
    std::optional<uint32_t> latency;
    InitResult result;
    {
        InstanceLockGuard guard(lock_);
        result = hooks_->initialize(setup_, latency);
        if (result.ok) run_reset_locked();
    }
    if (!result.ok) {
        log(clap::log_error, "state not loaded: rebuilding with it was refused: " + result.refusal);
        return false;
    }
    report_latency(latency, false);
    return true;
}

// No parameter of this framework is per note, key, channel or port, so a value or modulation event
// acts on the parameter as a whole whatever its address says. Some hosts send note id 0 and port
// 0 rather than -1; dropping those events would leave them unable to change anything.
void PluginInstance::apply_param_event(const clap::EventHeader* event) {
    if (!event || event->space_id != clap::core_event_space) return;
    // The size is checked before the cast, so an event shorter than its struct is never read past
    // its end.
    if (event->type == clap::event_param_value && event->size >= sizeof(clap::ParamValueEvent)) {
        const auto* e = reinterpret_cast<const clap::ParamValueEvent*>(event);
        Param* param = params().find_by_host_id(e->param_id);
        // A NaN is the one value not equal to itself; such an event is dropped and the parameter
        // keeps its value.
        if (!param || !(e->value == e->value)) return;
        param->set_normalized(param->from_host(e->value));
    } else if (event->type == clap::event_param_mod && event->size >= sizeof(clap::ParamModEvent)) {
        const auto* e = reinterpret_cast<const clap::ParamModEvent*>(event);
        Param* param = params().find_by_host_id(e->param_id);
        if (!param || !(e->amount == e->amount)) return;
        const uint32_t steps = param->step_count();
        // Stepped parameters are modulated in steps, so the amount is scaled to the normalized
        // range: with five variants there are 4 steps, and an amount of 2 becomes 0.5. The limit
        // of 2 either way also tames infinite amounts.
        const double offset = steps == 0 ? e->amount : e->amount / double(steps);
        param->set_modulation(static_cast<float>(offset < -2.0 ? -2.0 : offset > 2.0 ? 2.0 : offset));
    }
}

void PluginInstance::queue_edit(const ParamEdit& edit) {
    // With a sink the edit takes effect at once and bypasses the queue. Without one it waits in
    // edits_, and the flush request gets it delivered even when no audio is running.
    if (edit_sink_) {
        if (edit.param_index >= params().size()) return;
        Param& param = params().at(edit.param_index);
        if (edit.step == EditStep::Set) param.set_normalized(edit.normalized);
        edit_sink_->take(edit, param);
        return;
    }
    edits_.push(edit);
    if (host_ext_.params && host_ext_.params->request_flush) host_ext_.params->request_flush(host_);
}

void PluginInstance::hand_over_edits(const clap::OutputEvents* out) {
    ParamEdit edit;
    while (edits_.pop(edit)) {
        if (edit.param_index >= params().size()) continue;
        Param& param = params().at(edit.param_index);
        if (edit.step == EditStep::Set) param.set_normalized(edit.normalized);
        // Tested after the value was set, so an edit still takes effect when the host gives no
        // output list.
        if (!out || !out->try_push) continue;
        if (edit.step == EditStep::Set) {
            clap::ParamValueEvent e{};
            e.header = {sizeof(e), 0, clap::core_event_space, clap::event_param_value, 0};
            e.param_id = param.host_id();
            // In CLAP, -1 is the wildcard for note id, port, channel and key: the value applies to
            // the whole parameter.
            e.note_id = -1;
            e.port_index = e.channel = e.key = -1;
            // Read back from the parameter, so the host gets the clamped value without modulation.
            // For an enum with four variants, normalized 1.0 is sent as 3.
            e.value = param.to_host(param.unmodulated_normalized());
            out->try_push(out, &e.header);
        } else {
            clap::ParamGestureEvent e{};
            const uint16_t type =
                edit.step == EditStep::Begin ? clap::event_param_gesture_begin : clap::event_param_gesture_end;
            e.header = {sizeof(e), 0, clap::core_event_space, type, 0};
            e.param_id = param.host_id();
            out->try_push(out, &e.header);
        }
    }
}

void PluginInstance::flush(const clap::InputEvents* in, const clap::OutputEvents* out) {
    if (in && in->size && in->get) {
        const uint32_t count = in->size(in);
        for (uint32_t i = 0; i < count; ++i) apply_param_event(in->get(in, i));
    }
    // Edits come after the host's events, so when both set the same parameter the editor's value
    // wins.
    hand_over_edits(out);
}

int32_t PluginInstance::process(const clap::Process* p) {
    if (!p) return clap::process_error;
    ScopedFlushDenormals ftz;

    const clap::InputEvents* in = p->in_events;
    const bool events_ok = in && in->size && in->get;
    const uint32_t event_count = events_ok ? in->size(in) : 0;
    const uint32_t frames = p->frames_count;
    const clap::AudioBuffer* input = p->audio_inputs_count > 0 ? p->audio_inputs : nullptr;
    clap::AudioBuffer* output = p->audio_outputs_count > 0 ? p->audio_outputs : nullptr;
    const bool audio_ok = usable_buffer(output) && (!input || usable_buffer(input));
    if (audio_ok) copy_input_to_output(input, output, frames);
    // Nothing written here is promised constant; a host that reuses its buffer structs may hand
    // over a stale mask, and would otherwise read our output as one value.
    if (output) output->constant_mask = 0;

    if (!lock_.try_lock()) {
        // The main thread is rebuilding the plug-in (a state load while active). The rebuilt
        // plug-in starts from silence anyway, so this block is silent rather than out of step.
        if (audio_ok)
            for (uint32_t c = 0; c < output->channel_count; ++c)
                std::memset(output->data32[c], 0, sizeof(float) * frames);
        // Parameter values are atomics and need no lock, so changes arriving during a rebuild are
        // kept. Queued editor edits stay in the queue until a later block or flush.
        for (uint32_t i = 0; i < event_count; ++i) apply_param_event(in->get(in, i));
        return clap::process_continue;
    }
    if (reset_pending_.load(std::memory_order_relaxed)) run_reset_locked();

    ProcessBlock block;
    // With unusable buffers the hook still runs, with zero channels, so notes and the transport
    // keep moving.
    block.channel_count = audio_ok ? output->channel_count : 0;
    block.transport = p->transport;
    int32_t status = clap::process_continue_if_not_quiet;
    uint32_t start = 0;       // first frame of the current sub-block
    uint32_t first_event = 0; // first event of the current sub-block
    float* channels[8] = {};
    // Runs the hook on frames start to end and on events first_event to last_event, then moves
    // both starts on. With 512 frames and a transport change at frame 128 as event 3, the first
    // call gets 128 frames and events 0 to 2, the second 384 frames from event 3 on.
    const auto run_block = [&](uint32_t end, uint32_t last_event) {
        block.frames = end - start;
        // The cap keeps the writes below inside the eight-entry pointer array.
        const uint32_t channel_count = block.channel_count < 8 ? block.channel_count : 8;
        for (uint32_t c = 0; c < channel_count; ++c) channels[c] = output->data32[c] + start;
        block.channel_count = channel_count;
        block.channels = channels;
        block.notes = NoteCursor(events_ok ? in : nullptr, first_event, last_event, start, block.frames);
        status = hooks_->process(block);
        start = end;
        first_event = last_event;
    };

    for (uint32_t i = 0; i < event_count; ++i) {
        const clap::EventHeader* event = in->get(in, i);
        if (!event) continue;
        if (event->space_id == clap::core_event_space && event->type == clap::event_transport &&
            event->size >= sizeof(clap::TransportEvent)) {
            // The part before the change must run with the old transport, so it goes first. A
            // change at the start of the current part needs no split and just replaces the
            // pointer.
            if (event->time > start && event->time < frames) run_block(event->time, i);
            block.transport = reinterpret_cast<const clap::TransportEvent*>(event);
            continue;
        }
        // Applied before the part containing it runs, so a parameter change counts from the first
        // frame of that part, not from its own time.
        apply_param_event(event);
    }
    // Splits happen only below frames, so a remainder is left here. An empty block still calls the
    // hook once, so its events are seen. The status of this last part is the one returned.
    if (start < frames || frames == 0) run_block(frames, event_count);

    lock_.unlock();
    // Runs after the audio, so edits applied here are heard from the next block on.
    hand_over_edits(p->out_events);
    last_status_.store(status, std::memory_order_relaxed);
    return status;
}

void PluginInstance::on_main_thread() {}

} // namespace clapfw
