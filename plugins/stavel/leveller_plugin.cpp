#include "leveller_plugin.h"

#include "abi/plugin.h"

namespace stavel {

LevellerPlugin::LevellerPlugin() : params_(std::make_shared<PluginParams>()) {}

bool LevellerPlugin::initialize(const clapfw::AudioSetup&, std::optional<uint32_t>&) { return true; }

void LevellerPlugin::reset() {}

int32_t LevellerPlugin::process(clapfw::ProcessBlock&) { return clap::process_continue_if_not_quiet; }

} // namespace stavel
