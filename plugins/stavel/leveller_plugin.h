#pragma once
// The Stavel instance: its parameters and the hooks the CLAP framework calls.

#include <memory>

#include "framework/plugin_hooks.h"
#include "plugin_params.h"

namespace stavel {

class LevellerPlugin final : public clapfw::PluginHooks {
public:
    LevellerPlugin();

    clapfw::ParamSet& params() override { return params_->set(); }
    const std::shared_ptr<PluginParams>& plugin_params() const { return params_; }

    bool initialize(const clapfw::AudioSetup& setup, std::optional<uint32_t>& latency_samples) override;
    void reset() override;
    int32_t process(clapfw::ProcessBlock& block) override;

private:
    std::shared_ptr<PluginParams> params_;
};

} // namespace stavel
