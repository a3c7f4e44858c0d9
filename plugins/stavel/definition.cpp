/*
 * Assembles the static description the host reads, together with the callbacks that build an
 * instance and, when a factory is given, its editor.
 */
#include "definition.h"

#include "abi/ports.h"
#include "leveller_plugin.h"

namespace stavel {

namespace {

// CLAP hosts read this list up to the null pointer, so new entries go before it.
const char* const features[] = {"audio-effect", "utility", "stereo", "mono", nullptr};

const clap::PluginDescriptor descriptor{
    clap::version_1_2_2,
    "com.ferrowick.stavel",
    "Stavel",
    "Ferrowick",
    "",      // url: present, empty
    nullptr, // manual url
    nullptr, // support url
    STAVEL_VERSION,
    "Levels every note or switch-up to one loudness with a single gain each",
    features,
};

} // namespace

clapfw::PluginDefinition leveller_definition(EditorFactory editor) {
    // The descriptor goes in by address and must outlive the definition, which its static storage
    // ensures.
    clapfw::PluginDefinition definition{
        &descriptor,  {{0, "Stereo", 2, clap::port_stereo}, {1, "Mono", 1, clap::port_mono}},
        "Note Input", [] { return std::make_unique<LevellerPlugin>(); },
        {},
    };
    if (editor) {
        // The hooks are the LevellerPlugin that `create` above made.
        definition.create_editor = [editor = std::move(editor)](clapfw::PluginInstance& instance,
                                                                clapfw::PluginHooks& hooks) {
            auto& plugin = static_cast<LevellerPlugin&>(hooks);
            return editor(instance, plugin.plugin_params(), plugin.bridge());
        };
    }
    return definition;
}

const clapfw::PluginDefinition& headless_definition() {
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // after the function returns.
    static const clapfw::PluginDefinition definition = leveller_definition({});
    return definition;
}

} // namespace stavel
