#pragma once
// One Stavel instance driven through its CLAP function table, as a DAW drives it: either the
// built-in plug-in (the definition the .clap is made of, created in this process) or a .clap file
// loaded with dlopen. Both go through the same calls, so the audio they give can be compared bit
// for bit. Everything runs on the calling thread, which acts as the host's main and audio thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abi/events.h"
#include "core/settings.h"
#include "hosting/host.h"

namespace stavel {
class Leveller;
}

namespace stavel::render {

// A parameter as the host shows it.
struct ParameterText {
    std::string id;   // "target"
    std::string name; // "Target"
    std::string text; // "-14 LUFS"
};

class PluginSession {
public:
    // The built-in plug-in.
    PluginSession();
    // The Stavel plug-in inside a .clap file; throws RenderError when the file is not a CLAP
    // plug-in or holds no Stavel.
    explicit PluginSession(const std::string& clap_path);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // Before activation: the value text typed into the parameter with this id, through the
    // plug-in's own text conversion, then flushed. A unit may come without its space and in any
    // letter case ("50%", "-12 lufs"), a value name in any letter case ("notes", "on"). Throws RenderError for an unknown id or a text
    // that does not convert.
    void set_parameter(const std::string& id, const std::string& text);
    std::vector<ParameterText> parameters() const;
    // The built-in plug-in's settings as its engine reads them from its parameters (a .clap
    // file's own are known only as texts: RenderError).
    Settings settings() const;

    // Selects the mono or stereo layout, activates and starts processing; throws RenderError with
    // the engine's reason when the plug-in refuses.
    void activate(uint32_t sample_rate, uint32_t channels, uint32_t max_block_frames);
    uint32_t latency_samples() const;

    // One block in place over `channels` (each at least `frames` long).
    void process(std::vector<std::vector<float>>& channels, uint32_t frames,
                 const clapfw::hosting::InputEventList& events, const clap::TransportEvent& transport);

    // The built-in plug-in's engine, read between blocks; null for a .clap file or before
    // activation.
    const Leveller* engine() const;

private:
    const clap::PluginParams& params_extension() const;
    uint32_t host_id_of_known(const std::string& id) const;

    std::unique_ptr<clapfw::hosting::Host> host_;
    std::unique_ptr<clapfw::hosting::LoadedModule> module_; // outlives the handle
    std::unique_ptr<clapfw::hosting::PluginHandle> handle_;
    bool in_process_ = false;
};

// Every parameter id of Stavel in host order, for messages.
std::string known_parameter_ids();
// One line per parameter: id, name, range and unit or value texts, default; for --help.
std::string parameter_help();

} // namespace stavel::render
