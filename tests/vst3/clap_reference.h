#pragma once
// The built stavel.clap, loaded with dlopen through the CLAP test host: what the VST3 is compared
// with. This header names no CLAP type, so the VST3 tests include it beside our VST 3
// declarations (the two sets of declarations share file names under different include roots).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render_plan.h"

namespace stavel::test {

// One parameter as the .clap describes it.
struct ClapParam {
    uint32_t id;
    std::string name;
    double min, max, default_value;
    bool stepped, bypass, automatable, hidden, read_only;
};

// One instance of the .clap's plug-in.
class ClapReference {
public:
    explicit ClapReference(const std::string& clap_path);
    ~ClapReference();
    ClapReference(const ClapReference&) = delete;
    ClapReference& operator=(const ClapReference&) = delete;

    bool ok() const;
    const std::string& error() const { return error_; }

    std::vector<ClapParam> params() const;
    std::optional<double> value(uint32_t id) const;
    std::optional<std::string> value_text(uint32_t id, double value) const;
    std::optional<double> text_value(uint32_t id, const std::string& text) const;

    std::optional<std::vector<uint8_t>> save() const;
    bool load(const std::vector<uint8_t>& bytes) const;

    bool select_mono() const; // the one-channel port configuration
    bool activate(double sample_rate, uint32_t max_frames) const;
    bool start_processing() const;
    void stop_processing() const;
    void deactivate() const;
    uint32_t latency() const;
    uint32_t tail() const;

    // One block in place over `audio` at `offset`, with the notes and changes of `plan` that fall
    // in it, and no transport.
    bool process(Audio& audio, uint32_t offset, uint32_t frames, const RenderPlan& plan) const;

private:
    struct Loaded;
    std::unique_ptr<Loaded> loaded_;
    std::string error_;
};

// The whole plan through a fresh instance: state, activation (blocks 1..block_frames), then the
// input block by block, as the VST3 is driven (render_vst3).
Rendered render_clap(const std::string& clap_path, const RenderPlan& plan, const Audio& input);

} // namespace stavel::test
