// The parameters extension. [main-thread], except flush: [active ? audio-thread : main-thread].

#include <cstdio>
#include <cstring>

#include "framework/extensions.h"
#include "framework/plugin_instance.h"

namespace clapfw {

namespace {

// Null when either the instance or the id is not found; the callers below turn both into false.
Param* param_by_host_id(const clap::Plugin* p, clap::Id id) {
    auto* self = PluginInstance::from(p);
    return self ? self->params().find_by_host_id(id) : nullptr;
}

uint32_t CLAP_ABI_CALL params_count(const clap::Plugin* p) {
    auto* self = PluginInstance::from(p);
    return self ? uint32_t(self->params().size()) : 0;
}

bool CLAP_ABI_CALL params_get_info(const clap::Plugin* p, uint32_t index, clap::ParamInfo* info) {
    auto* self = PluginInstance::from(p);
    if (!self || !info || index >= self->params().size()) return false;
    const Param& param = self->params().at(index);
    // Clears the fixed-size name and module arrays to their ends, so no leftover bytes of the
    // caller's memory remain.
    std::memset(info, 0, sizeof(*info));
    info->id = param.host_id();
    info->flags = param.description().clap_flags;
    info->cookie = nullptr;
    // Cuts a name longer than 255 bytes and still ends it with a zero.
    std::snprintf(info->name, sizeof(info->name), "%s", param.description().name.c_str());
    info->module[0] = '\0';
    info->min_value = 0.0;
    // Hosts see a continuous parameter as 0 to 1 and a stepped one in steps: a step_count of 4
    // gives 0 to 4. Normalized values therefore pass through to_host on the way out and from_host
    // on the way in.
    info->max_value = param.step_count() == 0 ? 1.0 : double(param.step_count());
    info->default_value = param.to_host(param.default_normalized());
    return true;
}

bool CLAP_ABI_CALL params_get_value(const clap::Plugin* p, clap::Id id, double* out) {
    const Param* param = param_by_host_id(p, id);
    if (!param || !out) return false;
    *out = param->to_host(param->normalized());
    return true;
}

bool CLAP_ABI_CALL params_value_to_text(const clap::Plugin* p, clap::Id id, double value, char* out,
                                        uint32_t capacity) {
    const Param* param = param_by_host_id(p, id);
    // value == value is false only for NaN, which has no text.
    if (!param || !out || capacity == 0 || !(value == value)) return false;
    const std::string text = param->text_for(param->from_host(value));
    // A text that does not fit is refused, not cut: 7 bytes plus the terminator need a capacity of
    // 8.
    if (text.size() + 1 > capacity) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool CLAP_ABI_CALL params_text_to_value(const clap::Plugin* p, clap::Id id, const char* text, double* out) {
    const Param* param = param_by_host_id(p, id);
    if (!param || !text || !out) return false;
    const auto normalized = param->normalized_for(text);
    // Text that cannot be converted leaves *out as it was.
    if (!normalized) return false;
    *out = param->to_host(*normalized);
    return true;
}

void CLAP_ABI_CALL params_flush(const clap::Plugin* p, const clap::InputEvents* in, const clap::OutputEvents* out) {
    if (auto* self = PluginInstance::from(p)) self->flush(in, out);
}

} // namespace

const clap::PluginParams params_extension{params_count,         params_get_info,      params_get_value,
                                          params_value_to_text, params_text_to_value, params_flush};

} // namespace clapfw
