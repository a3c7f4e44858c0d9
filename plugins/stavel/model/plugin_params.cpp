#include "model/plugin_params.h"

#include "abi/params.h"

namespace stavel {

namespace {

using clapfw::ParamKind;
using clapfw::ParamDescription;

constexpr uint32_t continuous_flags = clap::param_is_automatable | clap::param_is_modulatable;
constexpr uint32_t stepped_flags = continuous_flags | clap::param_is_stepped;
constexpr uint32_t bypass_flags = stepped_flags | clap::param_is_bypass;

ParamDescription float_param(const char* id, const char* name, float min, float max, float def, const char* unit) {
    ParamDescription desc;
    desc.id = id;
    desc.name = name;
    desc.kind = ParamKind::FloatLinear;
    desc.min = min;
    desc.max = max;
    desc.default_plain = def;
    desc.unit = unit;
    desc.clap_flags = continuous_flags;
    return desc;
}

ParamDescription enum_param(const char* id, const char* name, std::vector<clapfw::EnumVariant> variants, int32_t def) {
    ParamDescription desc;
    desc.id = id;
    desc.name = name;
    desc.kind = ParamKind::Enum;
    desc.variants = std::move(variants);
    desc.default_index = def;
    desc.clap_flags = stepped_flags;
    return desc;
}

} // namespace

PluginParams::PluginParams()
    : window_(std::make_shared<clapfw::EditorWindowState>(default_editor_width, default_editor_height)) {
    set_.add(enum_param("source", "Note source", {{"audio", "Audio"}, {"midi", "MIDI"}}, 0));
    set_.add(enum_param("segment", "Parts from", {{"notes", "Notes"}, {"grid", "Grid"}}, 1));
    set_.add(enum_param("grid", "Grid",
                        {{"bar", "1 bar"}, {"1-2", "1/2"}, {"1-4", "1/4"}, {"1-8", "1/8"}, {"1-16", "1/16"}}, 2));
    set_.add(float_param("target", "Target", -40.0f, 0.0f, -14.0f, " LUFS"));
    set_.add(float_param("amount", "Amount", 0.0f, 100.0f, 100.0f, " %"));
    set_.add(float_param("range", "Range", 0.0f, 24.0f, 12.0f, " dB"));
    ParamDescription from = float_param("from", "Measure from", 20.0f, 300.0f, 20.0f, " Hz");
    from.kind = ParamKind::FloatSkewed;
    from.skew_factor = 0.5f;
    set_.add(std::move(from));
    set_.add(float_param("gate", "Gate", -60.0f, -20.0f, -48.0f, " dB"));
    set_.add(float_param("output", "Output", -12.0f, 12.0f, 0.0f, " dB"));
    ParamDescription bypass;
    bypass.id = "bypass";
    bypass.name = "Bypass";
    bypass.kind = ParamKind::Bool;
    bypass.default_on = false;
    bypass.clap_flags = bypass_flags;
    set_.add(std::move(bypass));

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
