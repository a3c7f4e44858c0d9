#pragma once
// A Stavel instance in the test's own process (the same code as stavel.clap, linked statically),
// driven through its clap::Plugin table, with access to the shell's bridge and parameters.

#include <cstring>
#include <memory>
#include <vector>

#include "abi/params.h"
#include "abi/state.h"
#include "definition.h"
#include "framework/plugin_instance.h"
#include "hosting/host.h"
#include "leveller_plugin.h"

namespace stavel::test {

class InProcessInstance {
public:
    explicit InProcessInstance(clapfw::hosting::HostOptions options = {},
                               const clapfw::PluginDefinition& definition = stavel::headless_definition())
        : host_(options), instance_(new clapfw::PluginInstance(definition, host_.clap_host())),
          plugin_(instance_->clap_plugin()) {
        plugin_->init(plugin_);
    }
    ~InProcessInstance() { plugin_->destroy(plugin_); }
    InProcessInstance(const InProcessInstance&) = delete;
    InProcessInstance& operator=(const InProcessInstance&) = delete;

    const clap::Plugin* plugin() const { return plugin_; }
    clapfw::PluginInstance& instance() { return *instance_; }
    clapfw::hosting::Host& host() { return host_; }
    stavel::LevellerPlugin& leveller() { return static_cast<stavel::LevellerPlugin&>(instance_->hooks()); }
    stavel::EditorBridge& bridge() { return *leveller().bridge(); }

    template <typename T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }
    const clap::PluginParams* params() const { return extension<clap::PluginParams>(clap::ext_params); }
    const clap::PluginState* state() const { return extension<clap::PluginState>(clap::ext_state); }

    // Saves into `bytes`, which keeps its capacity from one save to the next.
    bool save(std::vector<uint8_t>& bytes) const {
        bytes.clear();
        clap::OutputStream stream{&bytes, [](const clap::OutputStream* s, const void* data, uint64_t size) -> int64_t {
                                      auto* out = static_cast<std::vector<uint8_t>*>(s->ctx);
                                      const auto* b = static_cast<const uint8_t*>(data);
                                      out->insert(out->end(), b, b + size);
                                      return int64_t(size);
                                  }};
        return state()->save(plugin_, &stream);
    }

    bool load(const uint8_t* data, std::size_t size) const {
        struct Cursor {
            const uint8_t* data;
            std::size_t size, position;
        } cursor{data, size, 0};
        clap::InputStream stream{&cursor, [](const clap::InputStream* s, void* out, uint64_t want) -> int64_t {
                                     auto* c = static_cast<Cursor*>(s->ctx);
                                     const std::size_t n = std::min<uint64_t>(want, c->size - c->position);
                                     if (n) std::memcpy(out, c->data + c->position, n);
                                     c->position += n;
                                     return int64_t(n);
                                 }};
        return state()->load(plugin_, &stream);
    }
    bool load(const std::vector<uint8_t>& bytes) const { return load(bytes.data(), bytes.size()); }

private:
    clapfw::hosting::Host host_;
    clapfw::PluginInstance* instance_;
    const clap::Plugin* plugin_;
};

// An editor that opens no window: the gui extension still reads and writes the shared window
// state through it, with no display needed.
class WindowlessEditor final : public clapfw::EditorHooks {
public:
    explicit WindowlessEditor(std::shared_ptr<stavel::PluginParams> params) : params_(std::move(params)) {}
    clapfw::EditorWindowState& window_state() override { return *params_->window(); }
    bool open_window(const clap::Window&, clapfw::WindowSize, double) override { return true; }
    void close_window() override {}

private:
    std::shared_ptr<stavel::PluginParams> params_;
};

inline const clapfw::PluginDefinition& windowless_editor_definition() {
    static const clapfw::PluginDefinition definition =
        stavel::leveller_definition([](clapfw::PluginInstance&, std::shared_ptr<stavel::PluginParams> params,
                                       std::shared_ptr<stavel::EditorBridge>) -> std::unique_ptr<clapfw::EditorHooks> {
            return std::make_unique<WindowlessEditor>(std::move(params));
        });
    return definition;
}

// Output events that the plug-in may push from the audio thread: counted, never stored, so the
// host side allocates nothing either.
struct CountingOutputEvents {
    uint64_t pushed = 0;
    clap::OutputEvents events{this, [](const clap::OutputEvents* list, const clap::EventHeader*) -> bool {
                                  ++static_cast<CountingOutputEvents*>(list->ctx)->pushed;
                                  return true;
                              }};
};

// One block's buffers and clap::Process, built once and reused: processing through it allocates
// nothing on the host's side.
class ProcessSlot {
public:
    ProcessSlot(uint32_t channels, uint32_t max_frames)
        : data_(channels, std::vector<float>(max_frames)), pointers_(channels) {
        for (uint32_t c = 0; c < channels; ++c) pointers_[c] = data_[c].data();
        buffer_ = {pointers_.data(), nullptr, channels, 0, 0};
        process_.steady_time = -1;
        process_.audio_inputs = &buffer_;
        process_.audio_outputs = &buffer_;
        process_.audio_inputs_count = 1;
        process_.audio_outputs_count = 1;
        process_.out_events = &out_.events;
    }

    float* channel(uint32_t c) { return data_[c].data(); }
    uint32_t channels() const { return uint32_t(data_.size()); }

    // Fills the Process for `frames`; the caller hands it to plugin->process.
    const clap::Process* prepare(uint32_t frames, const clap::InputEvents* in, const clap::TransportEvent* transport) {
        process_.frames_count = frames;
        process_.in_events = in;
        process_.transport = transport;
        return &process_;
    }

private:
    std::vector<std::vector<float>> data_;
    std::vector<float*> pointers_;
    clap::AudioBuffer buffer_{};
    clap::Process process_{};
    CountingOutputEvents out_;
};

} // namespace stavel::test
