/*
 * Builds the parameter set from the param_facts table and adds a text field that saves and
 * restores the editor window's state. The constructor adds parameters in table order, which must
 * stay in step with ParamIndex, since operator[] looks them up by that index. description_of fills
 * in what each shape needs and leaves the other fields at their defaults.
 */
#include "model/plugin_params.h"

#include "abi/params.h"

namespace stavel {

namespace {

using clapfw::ParamDescription;
using clapfw::ParamKind;

constexpr uint32_t continuous_flags = clap::param_is_automatable | clap::param_is_modulatable;
constexpr uint32_t stepped_flags = continuous_flags | clap::param_is_stepped;
// Every Switch gets these flags, so a second one in the table would also be announced as a bypass.
constexpr uint32_t bypass_flags = stepped_flags | clap::param_is_bypass;

// The framework's description of one parameter, from its facts.
ParamDescription description_of(const ParamFacts& facts) {
    ParamDescription desc;
    desc.id = facts.id;
    desc.name = facts.name;
    desc.unit = facts.unit;
    switch (facts.shape) {
    case ParamShape::Linear:
    case ParamShape::Skewed:
        desc.kind = facts.shape == ParamShape::Skewed ? ParamKind::FloatSkewed : ParamKind::FloatLinear;
        desc.min = facts.min;
        desc.max = facts.max;
        desc.skew_factor = facts.skew_factor;
        desc.default_plain = facts.default_value;
        desc.clap_flags = continuous_flags;
        break;
    case ParamShape::Choice:
        desc.kind = ParamKind::Enum;
        for (const ParamChoice& choice : facts.choices) desc.variants.push_back({choice.id, choice.name});
        // For a Choice the default is a position in choices held as a float: 2.0 selects the third
        // variant.
        desc.default_index = static_cast<int32_t>(facts.default_value);
        desc.clap_flags = stepped_flags;
        break;
    case ParamShape::Switch:
        desc.kind = ParamKind::Bool;
        desc.default_on = facts.default_value != 0.0f;
        desc.clap_flags = bypass_flags;
        break;
    }
    return desc;
}

} // namespace

PluginParams::PluginParams()
    : window_(std::make_shared<clapfw::EditorWindowState>(default_editor_width, default_editor_height)) {
    for (const ParamFacts& facts : param_facts) set_.add(description_of(facts));

    // The callbacks hold the window weakly, so the set does not keep it alive; once it is gone,
    // saving yields nothing and loading returns false.
    std::weak_ptr<clapfw::EditorWindowState> window = window_;
    set_.add_field({"editor",
                    [window]() -> std::optional<std::string> {
                        if (auto w = window.lock()) return w->serialize();
                        return std::nullopt;
                    },
                    [window](const std::string& text) {
                        auto w = window.lock();
                        return w && w->deserialize(text);
                    }});
}

} // namespace stavel
