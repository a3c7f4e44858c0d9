/*
 * Hosts one levelling plug-in, either the one built into this program or one loaded from a CLAP
 * file, and drives both through the same CLAP calls. Typed parameter values are checked against a
 * built-in reference set, respelled, converted by the plug-in itself and sent to it as events.
 * activate() selects a channel layout and starts processing, after which process() may run.
 * settings() and engine() reach past the CLAP interface into the C++ object, so they serve the
 * built-in plug-in only.
 */
#include "plugin_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "abi/ports.h"
#include "abi/small_extensions.h"
#include "core/leveller.h"
#include "definition.h"
#include "framework/host_id.h"
#include "framework/plugin_instance.h"
#include "leveller_plugin.h"
#include "model/plugin_params.h"
#include "model/settings_view.h"
#include "render_error.h"

namespace stavel::render {

using clapfw::hosting::Host;
using clapfw::hosting::InputEventList;
using clapfw::hosting::LoadedModule;
using clapfw::hosting::OutputEventList;
using clapfw::hosting::PluginHandle;

namespace {

// The built-in parameter set: names, ranges and units for messages.
const PluginParams& reference_params() {
    // Built on first use and kept until the process ends, so pointers that reference_param()
    // returns into it stay valid.
    static const PluginParams params;
    return params;
}

// Null for an id the built-in set does not have. set_parameter() dereferences the result only
// after host_id_of_known() has ruled that out.
const clapfw::Param* reference_param(const std::string& id) { return reference_params().set().find_by_id(id); }

std::string format_number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// What the parameter takes, for a message about a text that did not convert.
std::string accepted_values(const clapfw::Param& param) {
    const clapfw::ParamDescription& desc = param.description();
    // A unit is stored with its leading space, as in " %". The space is dropped here to quote the
    // bare unit.
    if (param.is_float())
        return "a number from " + format_number(desc.min) + " to " + format_number(desc.max) +
               (desc.unit.empty() ? "" : ", optionally followed by '" + desc.unit.substr(1) + "'");
    if (desc.kind == clapfw::ParamKind::Enum) {
        std::string names;
        for (const auto& v : desc.variants) names += (names.empty() ? "" : ", ") + v.name;
        return "one of " + names;
    }
    return "On or Off";
}

// The casts matter: tolower() is undefined for a negative char, which a byte of UTF-8 text can be.
// The same holds for isspace() in trimmed().
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A typed value in the host's own spelling: a unit without its space or in other letters
// ("50%", "-12lufs") as "50 %" and "-12 LUFS", a value name in other letters ("notes", "on") as
// the parameter names it. Anything else is left for the plug-in to judge.
std::string host_spelling(const clapfw::Param& param, const std::string& typed) {
    const clapfw::ParamDescription& desc = param.description();
    const std::string_view text = trimmed(typed);
    if (param.is_float()) {
        // Fewer than two characters leave nothing after the space, so there is no unit to respell.
        if (desc.unit.size() < 2) return std::string(text);
        const std::string_view unit = std::string_view(desc.unit).substr(1); // after its space
        // A text no longer than the unit holds no number: "%" alone is passed on as typed.
        if (text.size() <= unit.size() || !same_letters(text.substr(text.size() - unit.size()), unit))
            return std::string(text);
        // For "50%" and the unit " %", the last character matches, "50" remains and the stored
        // unit is added, giving "50 %". A text typed as "50 %" comes out the same, because
        // trimming drops its space first.
        return std::string(trimmed(text.substr(0, text.size() - unit.size()))) + desc.unit;
    }
    if (desc.kind == clapfw::ParamKind::Enum) {
        for (const auto& v : desc.variants)
            if (same_letters(text, v.name)) return v.name;
        return std::string(text);
    }
    // A switch: the plug-in reads any text but "on" and "true" as Off, so a slip would pass unseen.
    for (const auto& [name, spelling] : {std::pair{"on", "On"}, {"true", "On"}, {"off", "Off"}, {"false", "Off"}})
        if (same_letters(text, name)) return spelling;
    // Empty means no match; set_parameter() refuses it before the plug-in is asked.
    return "";
}

} // namespace

std::string known_parameter_ids() {
    std::string ids;
    const clapfw::ParamSet& set = reference_params().set();
    for (std::size_t i = 0; i < set.size(); ++i) ids += (i ? ", " : "") + set.at(i).description().id;
    return ids;
}

std::string parameter_help() {
    std::string out;
    const clapfw::ParamSet& set = reference_params().set();
    for (std::size_t i = 0; i < set.size(); ++i) {
        const clapfw::ParamDescription& d = set.at(i).description();
        std::string takes, def;
        if (set.at(i).is_float()) {
            takes = format_number(d.min) + " to " + format_number(d.max) + d.unit;
            def = format_number(d.default_plain) + d.unit;
        } else if (d.kind == clapfw::ParamKind::Enum) {
            for (const auto& v : d.variants) takes += (takes.empty() ? "" : ", ") + v.name;
            // at() throws if the default index lies outside the variants, instead of reading past
            // them.
            def = d.variants.at(std::size_t(d.default_index)).name;
        } else {
            takes = "On, Off";
            def = d.default_on ? "On" : "Off";
        }
        char line[256];
        // The widths are minimums: a longer id, name or range is printed whole and pushes the rest
        // of its line to the right.
        std::snprintf(line, sizeof line, "    %-8s %-13s %-32s default %s\n", d.id.c_str(), d.name.c_str(),
                      takes.c_str(), def.c_str());
        out += line;
    }
    return out;
}

// The host is made in the initialiser because both the instance and its handle are given it.
// Wrapping the instance's CLAP interface in the same PluginHandle as a loaded plug-in lets the
// parameter and processing methods below treat both alike.
PluginSession::PluginSession() : host_(std::make_unique<Host>()), in_process_(true) {
    auto* instance = new clapfw::PluginInstance(stavel::headless_definition(), host_->clap_host());
    handle_ = std::make_unique<PluginHandle>(instance->clap_plugin(), *host_);
    if (!*handle_) throw RenderError("the built-in plug-in failed to initialise");
}

PluginSession::PluginSession(const std::string& clap_path) : host_(std::make_unique<Host>()) {
    // A bare name is a file in the current folder, never a search of the library path.
    const std::string file = clap_path.find('/') == std::string::npos ? "./" + clap_path : clap_path;
    // With an error_code these calls answer false on failure instead of throwing a filesystem
    // error, so the user gets the RenderError below in every such case.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw RenderError("cannot load '" + clap_path + "' as a CLAP plug-in: " +
                          (std::filesystem::exists(file, ec) ? "it is not a file" : "no such file"));
    // From here the checks go inwards, from library to factory to plug-in id to instance, each
    // needing the one before it, and each failure has its own message.
    module_ = std::make_unique<LoadedModule>(file);
    if (!module_->entry())
        throw RenderError("cannot load '" + clap_path + "' as a CLAP plug-in: it is not a plug-in library (" +
                          module_->error() + ")");
    const clap::PluginFactory* factory = module_->factory();
    if (!factory) throw RenderError("'" + clap_path + "' is not a CLAP plug-in: it offers no plug-in factory");
    // The id comes from the built-in definition, so a file is accepted only if it holds a plug-in
    // with that same id, at whatever position in its factory.
    const char* wanted = stavel::headless_definition().descriptor->id;
    bool found = false;
    // A factory without get_plugin_count counts as empty and ends in the "holds no" error.
    const uint32_t count = factory->get_plugin_count ? factory->get_plugin_count(factory) : 0;
    for (uint32_t i = 0; i < count && !found; ++i) {
        const clap::PluginDescriptor* d = factory->get_plugin_descriptor(factory, i);
        found = d && d->id && std::strcmp(d->id, wanted) == 0;
    }
    if (!found) throw RenderError("'" + clap_path + "' holds no Stavel plug-in (" + wanted + ")");
    handle_ = std::make_unique<PluginHandle>(module_->entry(), *host_, wanted);
    if (!*handle_) throw RenderError("the plug-in in '" + clap_path + "' failed to initialise");
}

PluginSession::~PluginSession() = default;

// Throws rather than returning null, so that callers can use the reference without a check.
const clap::PluginParams& PluginSession::params_extension() const {
    const auto* params = handle_->extension<clap::PluginParams>(clap::ext_params);
    if (!params) throw RenderError("the plug-in has no parameters extension");
    return *params;
}

uint32_t PluginSession::host_id_of_known(const std::string& id) const {
    const clap::PluginParams& params = params_extension();
    // The numeric id is computed from the text id, then has to pass two tests: the plug-in must
    // list it, and the reference set must know the text id. The second is what lets
    // set_parameter() dereference reference_param(id).
    const uint32_t wanted = clapfw::host_id_of(id);
    const uint32_t count = params.count(handle_->plugin());
    for (uint32_t i = 0; i < count; ++i) {
        clap::ParamInfo info{};
        if (params.get_info(handle_->plugin(), i, &info) && info.id == wanted && reference_param(id)) return wanted;
    }
    throw UsageError("unknown parameter id '" + id + "' (the ids are " + known_parameter_ids() + ")");
}

// Every refusal is thrown before the event is sent, so a bad value leaves the parameter as it was.
void PluginSession::set_parameter(const std::string& id, const std::string& typed) {
    const uint32_t host_id = host_id_of_known(id);
    const clapfw::Param& param = *reference_param(id);
    const clapfw::ParamDescription& desc = param.description();
    const clap::PluginParams& params = params_extension();
    const std::string text = host_spelling(param, typed);
    double value = 0.0;
    if (text.empty() || !params.text_to_value(handle_->plugin(), host_id, text.c_str(), &value))
        throw UsageError("'" + typed + "' is not a value of " + desc.name + " (" + id + "): it takes " +
                         accepted_values(param));
    // The plug-in clamps as a host expects; a typed value outside the range is a mistake to show.
    if (param.is_float()) {
        // The number is read again from the text because `value` may already be clamped. With a
        // maximum of 24, a typed "30 dB" could arrive as a valid 24, while strtod reads 30 and
        // stops at the unit.
        const double number = std::strtod(text.c_str(), nullptr);
        if (number < double(desc.min) || number > double(desc.max))
            throw UsageError(id + "=" + typed + " is outside the range of " + desc.name + ": " +
                             format_number(desc.min) + " to " + format_number(desc.max) + desc.unit);
    }
    // flush() delivers parameter changes outside process(). Whatever the plug-in sends back lands
    // in `sink` and is dropped.
    InputEventList events;
    events.add(clapfw::hosting::param_value_event(0, host_id, value));
    OutputEventList sink;
    params.flush(handle_->plugin(), events.clap_events(), sink.clap_events());
}

std::vector<ParameterText> PluginSession::parameters() const {
    const clap::PluginParams& params = params_extension();
    std::vector<ParameterText> out;
    // The reference set gives the order, ids and names; the plug-in in use gives the values and
    // their text. A parameter it cannot report is left out, so the list may be shorter than the
    // set.
    const clapfw::ParamSet& set = reference_params().set();
    for (std::size_t i = 0; i < set.size(); ++i) {
        const clapfw::ParamDescription& desc = set.at(i).description();
        double value = 0.0;
        char text[256] = {};
        const uint32_t host_id = clapfw::host_id_of(desc.id);
        if (!params.get_value(handle_->plugin(), host_id, &value) ||
            !params.value_to_text(handle_->plugin(), host_id, value, text, sizeof text))
            continue;
        out.push_back({desc.id, desc.name, text});
    }
    return out;
}

Settings PluginSession::settings() const {
    if (!in_process_) throw RenderError("internal error: only the built-in plug-in's settings are typed");
    // from() turns the CLAP pointer back into the C++ instance behind it, which holds only for an
    // instance made by this program, hence the test first.
    const auto& plugin = dynamic_cast<LevellerPlugin&>(clapfw::PluginInstance::from(handle_->plugin())->hooks());
    return settings_from(*plugin.plugin_params());
}

void PluginSession::activate(uint32_t sample_rate, uint32_t channels, uint32_t max_block_frames) {
    // CLAP allows a layout to be selected only while the plug-in is inactive, so this has to come
    // before activate().
    const auto* configs = handle_->extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
    bool selected = false;
    const uint32_t count = configs ? configs->count(handle_->plugin()) : 0;
    // A matching layout whose select() fails does not end the search; a later one with the same
    // channel count is still tried. Without the extension the count is 0 and the run is refused.
    for (uint32_t i = 0; i < count && !selected; ++i) {
        clap::AudioPortsConfig config{};
        if (configs->get(handle_->plugin(), i, &config) && config.has_main_input &&
            config.main_input_channel_count == channels)
            selected = configs->select(handle_->plugin(), config.id);
    }
    if (!selected)
        throw RenderError("the plug-in offers no layout with " + std::to_string(channels) +
                          " channels: unsupported channel count");

    // The log may hold earlier messages, so only one added during this activate() call is quoted
    // as the reason.
    const std::size_t logged = host_->log.size();
    if (!handle_->activate(double(sample_rate), 1, max_block_frames)) {
        // The plug-in's own words for the refusal, from the host's log.
        if (host_->log.size() > logged) throw RenderError("the plug-in refused to start: " + host_->log.back().message);
        throw RenderError("the plug-in refused to start at " + std::to_string(sample_rate) + " Hz with " +
                          std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                          " and gave no reason");
    }
    if (!handle_->start_processing()) throw RenderError("the plug-in refused to start processing");
}

// A plug-in without the latency extension is taken to have no delay. Ask after activate(), since
// in CLAP activation may change the value.
uint32_t PluginSession::latency_samples() const {
    const auto* latency = handle_->extension<clap::PluginLatency>(clap::ext_latency);
    return latency ? latency->get(handle_->plugin()) : 0;
}

// Needs a successful activate() first, and `frames` within the max_block_frames given there.
void PluginSession::process(std::vector<std::vector<float>>& channels, uint32_t frames, const InputEventList& events,
                            const clap::TransportEvent& transport) {
    handle_->process(channels, 0, frames, &events, nullptr, &transport);
}

const Leveller* PluginSession::engine() const {
    if (!in_process_) return nullptr;
    auto& plugin = dynamic_cast<LevellerPlugin&>(clapfw::PluginInstance::from(handle_->plugin())->hooks());
    // Null also while the built-in plug-in has no engine. The object belongs to the plug-in, so
    // the pointer must not be kept beyond this session.
    return plugin.engine() ? &*plugin.engine() : nullptr;
}

} // namespace stavel::render
