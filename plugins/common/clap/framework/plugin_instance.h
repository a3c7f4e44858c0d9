#pragma once
// One plug-in instance as the host sees it: the clap::Plugin object, its lifecycle, the block
// loop and the extensions. Everything plug-in specific goes through PluginHooks.
//
// Threads: the CLAP calls state their thread in the extension files; the audio thread only runs
// process() and reset(), never waits and never allocates.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "abi/gui.h"
#include "abi/params.h"
#include "abi/small_extensions.h"
#include "abi/state.h"
#include "framework/instance_lock.h"
#include "framework/param_edit_queue.h"
#include "framework/plugin_hooks.h"

namespace clapfw {

// The host's extensions, looked up once at init; any may be missing.
struct HostExtensions {
    const clap::HostLatency* latency = nullptr;
    const clap::HostParams* params = nullptr;
    const clap::HostGui* gui = nullptr;
    const clap::HostState* state = nullptr;
    const clap::HostLog* log = nullptr;
    const clap::HostThreadCheck* thread_check = nullptr;
    const clap::HostTimerSupport* timer_support = nullptr;
    const clap::HostPosixFdSupport* posix_fd_support = nullptr;
};

class PluginInstance {
public:
    PluginInstance(const PluginDefinition& definition, const clap::Host* host);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const clap::Plugin* clap_plugin() const { return &plugin_; }
    static PluginInstance* from(const clap::Plugin* plugin);

    const clap::Host* host() const { return host_; }
    const HostExtensions& host_extensions() const { return host_ext_; }
    const PluginDefinition& definition() const { return definition_; }
    PluginHooks& hooks() { return *hooks_; }
    ParamSet& params() { return hooks_->params(); }
    EditorHooks* editor() { return editor_.get(); }

    // Port configuration in force (index into definition().port_configs).
    std::size_t port_config_index() const { return config_index_; }
    // Refused while active: the running engine was built for the configuration in force.
    bool select_port_config(clap::Id id);

    bool is_active() const { return active_; }
    bool is_processing() const { return processing_.load(std::memory_order_relaxed); }
    uint32_t latency_samples() const { return latency_; }
    uint32_t tail_samples() const;
    int32_t render_mode() const { return render_mode_; }
    void set_render_mode(int32_t mode) { render_mode_ = mode; }

    // A host binding that takes the editor's edits on the editor's thread as they are made, in
    // place of the queue and the flush (a VST 3 host hears of an edit through its component
    // handler, never through a process call). Set before the editor opens. [main-thread]
    class EditSink {
    public:
        virtual ~EditSink() = default;
        // The edit is already applied to `param` (a Set step); the sink only tells the host.
        virtual void take(const ParamEdit& edit, const Param& param) = 0;
    };
    void set_edit_sink(EditSink* sink) { edit_sink_ = sink; }

    // Parameter events from the host, in process() or a flush.
    void apply_param_event(const clap::EventHeader* event);
    // Editor edits on their way to the host: queue a step and ask the host for a flush.
    void queue_edit(const ParamEdit& edit);
    // Hands queued editor edits over: applies them and reports them as gesture and value events.
    void hand_over_edits(const clap::OutputEvents* out);
    void flush(const clap::InputEvents* in, const clap::OutputEvents* out);

    // Main thread, after a state load: re-initialises an active instance under the lock and
    // resets it; reports initialize's result. True when not active.
    bool reinitialize_after_load();

    // Refusals and host misuse, in words, to the host's log when it has one, so that a user can
    // learn why something did not happen. Never called on the audio thread: a host's log may
    // lock or allocate.
    void log(int32_t severity, const std::string& message) const;
    // For calls the contract reserves to the main thread: a note in the host's log when the host
    // says this is not its main thread. The call still goes ahead, as it always did.
    void log_if_off_main_thread(const char* call) const;

    // The gui extension's own state. [main-thread]
    struct GuiState {
        bool created = false;
        double scale = 1.0; // the host's scale factor until it sets one
    } gui;

    // CLAP plug-in calls.
    bool init();
    bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void deactivate();
    bool start_processing();
    void stop_processing();
    void reset();
    int32_t process(const clap::Process* process);
    const void* get_extension(const char* id);
    void on_main_thread();

private:
    bool activate_again(const AudioSetup& setup);
    // Initialize under the lock; on success the setup is in force and a changed latency is
    // reported. A refusal is logged and keeps what was in force.
    bool run_initialize(const AudioSetup& setup);
    void report_latency(std::optional<uint32_t> new_latency, bool inside_activate);
    void run_reset_locked();

    const PluginDefinition& definition_;
    const clap::Host* host_;
    clap::Plugin plugin_{};
    HostExtensions host_ext_;
    std::unique_ptr<PluginHooks> hooks_;
    std::unique_ptr<EditorHooks> editor_;

    InstanceLock lock_;
    ParamEditQueue edits_;
    EditSink* edit_sink_ = nullptr;
    std::size_t config_index_ = 0;
    AudioSetup setup_;
    bool active_ = false;
    bool initialized_once_ = false;
    std::atomic<bool> processing_{false};
    std::atomic<bool> reset_pending_{false};
    uint32_t latency_ = 0;
    std::atomic<int32_t> last_status_{-1}; // -1: no block since processing started
    int32_t render_mode_ = clap::render_realtime;
};

} // namespace clapfw
