// Stavel as the host sees it before any instance exists: descriptor and port configurations.

#include "abi/ports.h"
#include "framework/plugin_hooks.h"
#include "leveller_plugin.h"

namespace {

const char* const features[] = {"audio-effect", "utility", "stereo", "mono", nullptr};

const clap::PluginDescriptor descriptor{
    clap::version_1_2_2,
    "com.ferrowick.stavel",
    "Stavel",
    "Ferrowick",
    "",      // url: present, empty
    nullptr, // manual url
    nullptr, // support url
    "0.2.0",
    "Levels every note or switch-up to one loudness with a single gain each",
    features,
};

} // namespace

const clapfw::PluginDefinition& clapfw::plugin_definition() {
    static const PluginDefinition definition{
        &descriptor,
        {{0, "Stereo", 2, clap::port_stereo}, {1, "Mono", 1, clap::port_mono}},
        "Note Input",
        [] { return std::make_unique<stavel::LevellerPlugin>(); },
    };
    return definition;
}
