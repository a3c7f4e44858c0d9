/*
 * Runs a render plan through the first plug-in of a CLAP module, to give the audio that other
 * renderings are compared with. The constructor loads the module and creates the instance, leaving
 * a message in error_ if that fails; ok() has to be true before the other methods are used,
 * because they go through the plug-in handle and its params extension unchecked. render_clap keeps
 * the order of calls: state and port configuration first, then activation and processing, then one
 * process() call per piece of input, and the reverse steps at the end.
 */
#include "clap_reference.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "hosting/host.h"

namespace stavel::test {

namespace {
// select_mono() passes this id to the plug-in, so it must stay equal to the id the plug-in gives
// its one-channel configuration.
constexpr uint32_t mono_config_id = 1;
} // namespace

// Members are destroyed in reverse order, so the plug-in goes first, while the module it came from
// and the host it was given still exist. Keep `plugin` last. It stays null when the module offers
// no plug-in, and p() and params() must not be called then.
struct ClapReference::Loaded {
    clapfw::hosting::Host host;
    clapfw::hosting::LoadedModule module;
    std::unique_ptr<clapfw::hosting::PluginHandle> plugin;

    explicit Loaded(const std::string& path) : module(path) {}
    const clap::Plugin* p() const { return plugin->plugin(); }
    const clap::PluginParams* params() const { return plugin->extension<clap::PluginParams>(clap::ext_params); }
};

ClapReference::ClapReference(const std::string& clap_path) : loaded_(std::make_unique<Loaded>(clap_path)) {
    const clap::PluginFactory* factory = loaded_->module.factory();
    if (!factory || factory->get_plugin_count(factory) < 1) {
        // The module's own message wins when it has one; otherwise the module loaded but listed
        // nothing, and the path is named.
        error_ = loaded_->module.error().empty() ? clap_path + ": no plug-in" : loaded_->module.error();
        return;
    }
    const char* id = factory->get_plugin_descriptor(factory, 0)->id;
    loaded_->plugin = std::make_unique<clapfw::hosting::PluginHandle>(loaded_->module.entry(), loaded_->host, id);
    // The handle is kept even when initialising failed, which is why ok() tests both the pointer
    // and the handle itself.
    if (!*loaded_->plugin) error_ = clap_path + ": the plug-in would not initialise";
}

// Defined here because destroying the unique_ptr needs the complete Loaded, which the header only
// declares.
ClapReference::~ClapReference() = default;

// The order matters: params() dereferences `plugin`, so it may run only after the null test.
bool ClapReference::ok() const { return loaded_->plugin && *loaded_->plugin && loaded_->params(); }

std::vector<ClapParam> ClapReference::params() const {
    std::vector<ClapParam> params;
    const clap::PluginParams* ext = loaded_->params();
    for (uint32_t i = 0; i < ext->count(loaded_->p()); ++i) {
        clap::ParamInfo info{};
        // A parameter that gives no info is left out, so positions in the result can differ from
        // the plug-in's indexes; look parameters up by id, as process() does.
        if (!ext->get_info(loaded_->p(), i, &info)) continue;
        const auto flag = [&](uint32_t f) { return (info.flags & f) != 0; };
        params.push_back({info.id, info.name, info.min_value, info.max_value, info.default_value,
                          flag(clap::param_is_stepped), flag(clap::param_is_bypass), flag(clap::param_is_automatable),
                          flag(clap::param_is_hidden), flag(clap::param_is_readonly)});
    }
    return params;
}

std::optional<double> ClapReference::value(uint32_t id) const {
    double value = 0.0;
    if (!loaded_->params()->get_value(loaded_->p(), id, &value)) return std::nullopt;
    return value;
}

std::optional<std::string> ClapReference::value_text(uint32_t id, double value) const {
    char text[256] = {};
    if (!loaded_->params()->value_to_text(loaded_->p(), id, value, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

std::optional<double> ClapReference::text_value(uint32_t id, const std::string& text) const {
    double value = 0.0;
    if (!loaded_->params()->text_to_value(loaded_->p(), id, text.c_str(), &value)) return std::nullopt;
    return value;
}

std::optional<std::vector<uint8_t>> ClapReference::save() const {
    std::vector<uint8_t> bytes;
    if (!loaded_->plugin->save(bytes)) return std::nullopt;
    return bytes;
}

bool ClapReference::load(const std::vector<uint8_t>& bytes) const { return loaded_->plugin->load(bytes); }

// The CLAP rules allow this only while the plug-in is deactivated. False also when it has no port
// configurations at all.
bool ClapReference::select_mono() const {
    const auto* config = loaded_->plugin->extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
    return config && config->select(loaded_->p(), mono_config_id);
}

bool ClapReference::activate(double sample_rate, uint32_t max_frames) const {
    // The smallest block is declared as 1 frame, so process() may be given any length from 1 to
    // max_frames.
    return loaded_->plugin->activate(sample_rate, 1, max_frames);
}

bool ClapReference::start_processing() const { return loaded_->plugin->start_processing(); }
void ClapReference::stop_processing() const { loaded_->plugin->stop_processing(); }
void ClapReference::deactivate() const { loaded_->plugin->deactivate(); }

uint32_t ClapReference::latency() const {
    const auto* latency = loaded_->plugin->extension<clap::PluginLatency>(clap::ext_latency);
    return latency ? latency->get(loaded_->p()) : 0;
}

uint32_t ClapReference::tail() const {
    const auto* tail = loaded_->plugin->extension<clap::PluginTail>(clap::ext_tail);
    return tail ? tail->get(loaded_->p()) : 0;
}

bool ClapReference::process(Audio& audio, uint32_t offset, uint32_t frames, const RenderPlan& plan) const {
    // Notes and changes merged in time order, as the CLAP wants its events.
    std::vector<std::pair<uint32_t, std::function<void(clapfw::hosting::InputEventList&)>>> timed;
    for (const NoteAt& n : in_block(plan.notes, offset, frames)) {
        // Event times count from the block's start: a note at frame 4607 in a block that begins at
        // 4096 gets time 511. The note is captured by value because the function runs after this
        // loop has ended.
        timed.emplace_back(n.frame - offset, [n, offset](clapfw::hosting::InputEventList& events) {
            clap::NoteEvent e = clapfw::hosting::note_event(n.on ? clap::event_note_on : clap::event_note_off,
                                                            n.frame - offset, n.key, double(n.velocity));
            // In CLAP, -1 means that the note has no id, so it is matched by its key instead.
            e.note_id = -1;
            events.add(e);
        });
    }
    const std::vector<ClapParam> infos = params();
    for (const ParamAt& p : in_block(plan.params, offset, frames)) {
        const auto info = std::find_if(infos.begin(), infos.end(), [&](const ClapParam& c) { return c.id == p.id; });
        // An id the plug-in does not list fails the whole block, so a mistaken plan cannot pass as
        // a rendering.
        if (info == infos.end()) return false;
        // Plans hold values from 0 to 1, while CLAP takes plain ones: with a range of -12 to 12,
        // 0.25 becomes -12 + 0.25 * 24 = -6.
        const double value = info->min + p.normalized * (info->max - info->min);
        timed.emplace_back(p.frame - offset, [p, offset, value](clapfw::hosting::InputEventList& events) {
            events.add(clapfw::hosting::param_value_event(p.frame - offset, p.id, value));
        });
    }
    // Stable, so events at the same time keep the order they were added in: notes before changes,
    // and each kind as in_block gave them.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    clapfw::hosting::InputEventList events;
    for (const auto& item : timed) item.second(events);
    return loaded_->plugin->process(audio, offset, frames, &events) != clap::process_error;
}

Rendered render_clap(const std::string& clap_path, const RenderPlan& plan, const Audio& input) {
    Rendered run;
    ClapReference clap(clap_path);
    if (!clap.ok()) return run;
    if (!plan.state.empty() && !clap.load(plan.state)) return run;
    if (plan.channels == 1 && !clap.select_mono()) return run;
    if (!clap.activate(plan.sample_rate, plan.block_frames) || !clap.start_processing()) return run;
    run.latency = clap.latency();
    // process() works in place, so the input is copied and then overwritten piece by piece.
    run.out = input;
    uint32_t at = 0;
    for (const uint32_t block : block_sizes(plan, uint32_t(input[0].size()))) {
        for (const uint32_t end = at + block; at < end;) {
            // A block longer than the activated maximum is split: 1300 frames with block_frames
            // 512 run as 512, 512 and 276.
            const uint32_t piece = std::min(plan.block_frames, end - at);
            if (!clap.process(run.out, at, piece, plan)) return run;
            at += piece;
        }
    }
    clap.stop_processing();
    clap.deactivate();
    // Set only after the whole input has gone through, so callers must check `ok` before they
    // compare `out`.
    run.ok = true;
    return run;
}

} // namespace stavel::test
