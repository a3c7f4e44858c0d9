#pragma once
// What a plug-in built on this framework provides: its definition (descriptor, port
// configurations, note input) and the hooks the framework calls on the host's behalf.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abi/plugin.h"
#include "abi/process.h"
#include "framework/editor_hooks.h"
#include "framework/note_cursor.h"
#include "framework/param_set.h"

namespace clapfw {

class PluginInstance;

struct AudioSetup {
    uint32_t channels = 2; // main channel count of the selected port configuration
    double sample_rate = 48000.0;
    uint32_t min_frames = 1;
    uint32_t max_frames = 4096;
};

// One host block, or the part of it up to a transport change. The audio is processed in place in
// `channels`; the framework has already copied the host's input there.
struct ProcessBlock {
    uint32_t frames = 0;
    uint32_t channel_count = 0;
    float* const* channels = nullptr;
    const clap::TransportEvent* transport = nullptr; // null: the host gave none
    NoteCursor notes;
};

// What initialize answers: done, or in words why not (the framework passes them to the host's log).
struct InitResult {
    bool ok = true;
    std::string refusal;

    static InitResult done() { return {}; }
    static InitResult refused(std::string why) { return {false, std::move(why)}; }
};

class PluginHooks {
public:
    virtual ~PluginHooks() = default;

    virtual ParamSet& params() = 0;

    // Main thread, under the instance lock, while no block runs. Builds what processing needs for
    // this setup; may allocate. On success may set `latency_samples`; a refusal keeps what was
    // built before.
    virtual InitResult initialize(const AudioSetup& setup, std::optional<uint32_t>& latency_samples) = 0;
    // Under the instance lock: clears running state. Allocation-free.
    virtual void reset() = 0;
    // Audio thread, under the instance lock. Allocation-free, lock-free.
    virtual int32_t process(ProcessBlock& block) = 0;
};

// Builds an instance's editor on the main thread, once, right after the instance and its hooks.
using EditorFactory = std::function<std::unique_ptr<EditorHooks>(PluginInstance&, PluginHooks&)>;

struct PortConfig {
    clap::Id id;
    const char* name;
    uint32_t channels;
    const char* port_type;
};

struct PluginDefinition {
    const clap::PluginDescriptor* descriptor = nullptr;
    std::vector<PortConfig> port_configs;  // the first is in force until the host selects another
    const char* note_input_name = nullptr; // null: no note input
    std::function<std::unique_ptr<PluginHooks>()> create;
    EditorFactory create_editor; // empty: no editor, and the host is offered no gui extension
};

// Provided where a plug-in module is assembled: the definition its entry offers.
const PluginDefinition& plugin_definition();

} // namespace clapfw
