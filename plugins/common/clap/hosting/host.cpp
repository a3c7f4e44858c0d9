/*
 * Plays the host's side of CLAP for one process: it answers a plug-in's callbacks, drives an
 * instance through its life and moves its state in and out of byte vectors. Callbacks get back to
 * their Host through host_data and mostly just count or store what was asked, leaving the caller
 * to act on it. An instance goes through init, activate, start_processing and process, and is
 * taken down in the reverse order. The handle keeps a reference to the Host, and the plug-in keeps
 * a pointer into it, so the Host must outlive both.
 */
#include "hosting/host.h"

#include <algorithm>
#include <cstring>

namespace clapfw::hosting {

// The callbacks are static members of one struct so that a single friend declaration in Host lets
// them reach options_ and next_timer_.
struct HostCallbacks {
    static Host& self(const clap::Host* h) { return *static_cast<Host*>(h->host_data); }

    static const void* CLAP_ABI_CALL get_extension(const clap::Host* h, const char* id);
    // Requests are only counted. Nothing is restarted, processed or called back until the code
    // that owns the Host does it.
    static void CLAP_ABI_CALL request_restart(const clap::Host* h) { ++self(h).calls.request_restart; }
    static void CLAP_ABI_CALL request_process(const clap::Host* h) { ++self(h).calls.request_process; }
    static void CLAP_ABI_CALL request_callback(const clap::Host* h) { ++self(h).calls.request_callback; }

    static void CLAP_ABI_CALL latency_changed(const clap::Host* h) { ++self(h).calls.latency_changed; }
    static void CLAP_ABI_CALL params_rescan(const clap::Host* h, uint32_t) { ++self(h).calls.params_rescan; }
    static void CLAP_ABI_CALL params_clear(const clap::Host*, clap::Id, uint32_t) {}
    static void CLAP_ABI_CALL params_request_flush(const clap::Host* h) { ++self(h).calls.request_flush; }
    static void CLAP_ABI_CALL state_mark_dirty(const clap::Host* h) { ++self(h).calls.mark_dirty; }
    static bool CLAP_ABI_CALL is_main_thread(const clap::Host* h) { return self(h).is_main_thread(); }
    // Answers from a flag that PluginHandle raises around its audio calls, not from the identity
    // of the calling thread. This lets a caller with a single thread drive the audio functions
    // too.
    static bool CLAP_ABI_CALL is_audio_thread(const clap::Host* h) { return self(h).in_audio_thread; }
    static void CLAP_ABI_CALL log(const clap::Host* h, int32_t severity, const char* message) {
        // Building a std::string from a null pointer is undefined, so a null message is stored as
        // empty text.
        self(h).log.push_back({severity, message ? message : ""});
    }

    static void CLAP_ABI_CALL gui_resize_hints_changed(const clap::Host*) {}
    static bool CLAP_ABI_CALL gui_request_resize(const clap::Host* h, uint32_t w, uint32_t hh) {
        Host& host = self(h);
        ++host.calls.resize_requests;
        host.calls.last_resize_width = w;
        host.calls.last_resize_height = hh;
        // The request is recorded before this runs, so the function already sees the new count and
        // size. It runs inside the plug-in's own request and may call back into the plug-in before
        // the answer is returned.
        if (host.during_resize) host.during_resize(w, hh);
        return host.accept_resize;
    }
    static bool CLAP_ABI_CALL gui_request_show(const clap::Host*) { return false; }
    static bool CLAP_ABI_CALL gui_request_hide(const clap::Host*) { return false; }
    static void CLAP_ABI_CALL gui_closed(const clap::Host*, bool) {}

    // Ids start at 1 and the counter is not wound back, so removing a timer does not free its id
    // for the next one. Only the period is stored; no timer fires from here.
    static bool CLAP_ABI_CALL register_timer(const clap::Host* h, uint32_t period_ms, clap::Id* id) {
        if (!id) return false;
        Host& host = self(h);
        *id = host.next_timer_++;
        host.timers[*id] = period_ms;
        return true;
    }
    static bool CLAP_ABI_CALL unregister_timer(const clap::Host* h, clap::Id id) {
        // erase returns how many entries it removed, so an unknown or already removed id gives
        // false.
        return self(h).timers.erase(id) == 1;
    }
    static bool CLAP_ABI_CALL register_fd(const clap::Host* h, int fd, uint32_t flags) {
        // Registering a descriptor again replaces its flags and still succeeds.
        self(h).fds[fd] = flags;
        return true;
    }
    static bool CLAP_ABI_CALL modify_fd(const clap::Host* h, int fd, uint32_t flags) {
        auto& fds = self(h).fds;
        // Checked first because operator[] would insert an unknown descriptor instead of reporting
        // it.
        if (!fds.count(fd)) return false;
        fds[fd] = flags;
        return true;
    }
    static bool CLAP_ABI_CALL unregister_fd(const clap::Host* h, int fd) { return self(h).fds.erase(fd) == 1; }
};

namespace {
// These tables live as long as the module and hold no Host of their own, so all Hosts can share
// them. The initialisers are positional and must follow the member order of the ABI structs.
const clap::HostLatency host_latency{HostCallbacks::latency_changed};
const clap::HostParams host_params{HostCallbacks::params_rescan, HostCallbacks::params_clear,
                                   HostCallbacks::params_request_flush};
const clap::HostState host_state{HostCallbacks::state_mark_dirty};
const clap::HostThreadCheck host_thread_check{HostCallbacks::is_main_thread, HostCallbacks::is_audio_thread};
const clap::HostLog host_log{HostCallbacks::log};
const clap::HostGui host_gui{HostCallbacks::gui_resize_hints_changed, HostCallbacks::gui_request_resize,
                             HostCallbacks::gui_request_show, HostCallbacks::gui_request_hide,
                             HostCallbacks::gui_closed};
const clap::HostTimerSupport host_timer{HostCallbacks::register_timer, HostCallbacks::unregister_timer};
const clap::HostPosixFdSupport host_fd{HostCallbacks::register_fd, HostCallbacks::modify_fd,
                                       HostCallbacks::unregister_fd};
} // namespace

// Defined after the tables because it returns their addresses. An extension switched off in the
// options gets the same null answer as an unknown id, which lets a caller try a plug-in against a
// host that lacks it.
const void* CLAP_ABI_CALL HostCallbacks::get_extension(const clap::Host* h, const char* id) {
    if (!id) return nullptr;
    const HostOptions& o = self(h).options_;
    if (o.offer_latency && std::strcmp(id, clap::ext_latency) == 0) return &host_latency;
    if (o.offer_params && std::strcmp(id, clap::ext_params) == 0) return &host_params;
    if (o.offer_state && std::strcmp(id, clap::ext_state) == 0) return &host_state;
    if (o.offer_thread_check && std::strcmp(id, clap::ext_thread_check) == 0) return &host_thread_check;
    if (o.offer_gui && std::strcmp(id, clap::ext_gui) == 0) return &host_gui;
    if (o.offer_log && std::strcmp(id, clap::ext_log) == 0) return &host_log;
    if (o.offer_timer_support && std::strcmp(id, clap::ext_timer_support) == 0) return &host_timer;
    if (o.offer_posix_fd_support && std::strcmp(id, clap::ext_posix_fd_support) == 0) return &host_fd;
    return nullptr;
}

// The constructing thread becomes the main thread for is_main_thread. host_data holds this
// object's address, so the Host must not move while a plug-in holds the pointer from clap_host().
Host::Host(HostOptions options) : options_(options), main_thread_(std::this_thread::get_id()) {
    host_.clap_version = clap::version_1_2_2;
    host_.host_data = this;
    host_.name = "Stavel test host";
    host_.vendor = "Stavel";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = HostCallbacks::get_extension;
    host_.request_restart = HostCallbacks::request_restart;
    host_.request_process = HostCallbacks::request_process;
    host_.request_callback = HostCallbacks::request_callback;
}

// The entry's own init must already have run. A null entry, a missing factory, a failed creation
// or a failed init all leave plugin_ null, which callers detect by testing the handle.
PluginHandle::PluginHandle(const clap::PluginEntry* entry, Host& host, const char* plugin_id) : host_(host) {
    if (!entry) return;
    const auto* factory = static_cast<const clap::PluginFactory*>(entry->get_factory(clap::plugin_factory_id));
    if (!factory) return;
    plugin_ = factory->create_plugin(factory, host.clap_host(), plugin_id);
    if (plugin_ && !plugin_->init(plugin_)) {
        // Clearing the pointer after destroy keeps the destructor from destroying the instance a
        // second time.
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
    }
}

// Takes ownership: the caller must not destroy the plug-in afterwards, whether or not its init
// succeeds.
PluginHandle::PluginHandle(const clap::Plugin* created, Host& host) : host_(host), plugin_(created) {
    if (plugin_ && !plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
    }
}

// Unwinds only the stages that were reached, in the order CLAP requires: stop processing,
// deactivate, destroy.
PluginHandle::~PluginHandle() {
    if (!plugin_) return;
    if (processing_) stop_processing();
    if (active_) deactivate();
    plugin_->destroy(plugin_);
}

// An active plug-in is deactivated first, so calling this again is how to change the sample rate
// or block limits. If the plug-in refuses, the handle stays inactive. The handle must not be
// empty.
bool PluginHandle::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    if (active_) deactivate();
    active_ = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
    return active_;
}

void PluginHandle::deactivate() {
    if (processing_) stop_processing();
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool PluginHandle::start_processing() {
    // The plug-in may ask the thread-check extension during this call, so the flag has to be up
    // before it and down after it.
    host_.in_audio_thread = true;
    processing_ = plugin_->start_processing(plugin_);
    host_.in_audio_thread = false;
    return processing_;
}

void PluginHandle::stop_processing() {
    host_.in_audio_thread = true;
    plugin_->stop_processing(plugin_);
    host_.in_audio_thread = false;
    processing_ = false;
}

// Runs one block on the audio flag. Offset and frames are not checked against the vectors: with
// 1000 samples per channel and an offset of 512, at most 488 frames fit. A long buffer is rendered
// by calling this repeatedly with a growing offset.
int32_t PluginHandle::process(std::vector<std::vector<float>>& channels, uint32_t offset, uint32_t frames,
                              const InputEventList* in, OutputEventList* out, const clap::TransportEvent* transport) {
    std::vector<float*> pointers;
    for (auto& channel : channels) pointers.push_back(channel.data() + offset);
    // Input and output share the same channel pointers, so the plug-in's result overwrites the
    // samples it was given.
    clap::AudioBuffer input{pointers.data(), nullptr, uint32_t(pointers.size()), 0, 0};
    clap::AudioBuffer output{pointers.data(), nullptr, uint32_t(pointers.size()), 0, 0};
    // Used when the caller passes no lists, so the plug-in gets valid ones in any case. Events
    // pushed to the sink are dropped on return.
    InputEventList empty_in;
    OutputEventList sink;
    clap::Process p{};
    // In CLAP, -1 says that the host offers no steady sample counter.
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_inputs = &input;
    p.audio_outputs = &output;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = (in ? in : &empty_in)->clap_events();
    p.out_events = (out ? out : &sink)->clap_events();
    host_.in_audio_thread = true;
    const int32_t status = plugin_->process(plugin_, &p);
    host_.in_audio_thread = false;
    return status;
}

namespace {

// Serves both directions: saving sets bytes and leaves source null, loading does the opposite and
// also advances position.
struct ChunkedStream {
    std::vector<uint8_t>* bytes;
    const std::vector<uint8_t>* source;
    std::size_t position = 0;
    std::size_t chunk;
};

} // namespace

// Returns false and leaves bytes untouched if the plug-in has no state extension; otherwise the
// old contents are cleared. A small chunk forces partial writes: with chunk 3, a plug-in writing 8
// bytes has 3, 3 and 2 accepted and must loop. The chunk must be above zero for the write to
// advance.
bool PluginHandle::save(std::vector<uint8_t>& bytes, std::size_t chunk) const {
    const auto* state = extension<clap::PluginState>(clap::ext_state);
    if (!state) return false;
    bytes.clear();
    ChunkedStream ctx{&bytes, nullptr, 0, chunk};
    clap::OutputStream stream{&ctx, [](const clap::OutputStream* s, const void* buffer, uint64_t size) -> int64_t {
                                  auto* c = static_cast<ChunkedStream*>(s->ctx);
                                  const std::size_t n = std::min<uint64_t>(size, c->chunk);
                                  const auto* b = static_cast<const uint8_t*>(buffer);
                                  c->bytes->insert(c->bytes->end(), b, b + n);
                                  return int64_t(n);
                              }};
    return state->save(plugin_, &stream);
}

bool PluginHandle::load(const std::vector<uint8_t>& bytes, std::size_t chunk) const {
    const auto* state = extension<clap::PluginState>(clap::ext_state);
    if (!state) return false;
    ChunkedStream ctx{nullptr, &bytes, 0, chunk};
    clap::InputStream stream{&ctx, [](const clap::InputStream* s, void* buffer, uint64_t size) -> int64_t {
                                 auto* c = static_cast<ChunkedStream*>(s->ctx);
                                 const std::size_t left = c->source->size() - c->position;
                                 // Limited by the request, the chunk and what remains. Ten bytes
                                 // with chunk 4 arrive as 4, 4 and 2, then 0, which tells the
                                 // plug-in that the stream has ended.
                                 const std::size_t n = std::min<uint64_t>(std::min<uint64_t>(size, c->chunk), left);
                                 std::memcpy(buffer, c->source->data() + c->position, n);
                                 c->position += n;
                                 return int64_t(n);
                             }};
    return state->load(plugin_, &stream);
}

// ready_ is set only after the entry's init returned true. Until then entry() and factory() give
// null and error_ holds the reason.
LoadedModule::LoadedModule(const std::string& path) : module_(path) {
    if (!module_.entry()) {
        error_ = module_.error();
        return;
    }
    if (!module_.entry()->init || !module_.entry()->init(path.c_str())) {
        error_ = path + ": the plug-in's entry failed to initialise";
        return;
    }
    ready_ = true;
}

// Calls deinit only to match a successful init. This body runs before the member module_ is
// destroyed, so the library is still loaded during the call.
LoadedModule::~LoadedModule() {
    if (ready_ && module_.entry()->deinit) module_.entry()->deinit();
}

const clap::PluginFactory* LoadedModule::factory() const {
    if (!ready_) return nullptr;
    return static_cast<const clap::PluginFactory*>(module_.entry()->get_factory(clap::plugin_factory_id));
}

} // namespace clapfw::hosting
