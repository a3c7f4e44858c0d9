/*
 * Translates between VST 3's normalized values and the framework's parameters, for descriptions,
 * texts, reads and writes. Values from the host go through host_value and then the parameter's
 * from_host; values to the host go through vst3_value. Both static functions branch on the step
 * count, and they must stay inverse to each other or saved values and automation would land on
 * other steps. An id that is not found gives an error result or 0.0.
 */
#include "parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "abi/params.h"
#include "vst3/text/utf16.h"

namespace stavel_vst3 {

using namespace vst3;

namespace {

// The parameter flags VST 3 has too; an enumeration is shown as the list of its variants.
int32 vst3_flags(uint32 clap_flags, clapfw::ParamKind kind) {
    // The list flag can come from the parameter's kind or from the CLAP enum flag below; either
    // one is enough.
    int32 flags = kind == clapfw::ParamKind::Enum ? int32(ParameterInfo::kIsList) : ParameterInfo::kNoFlags;
    if (clap_flags & clap::param_is_automatable) flags |= ParameterInfo::kCanAutomate;
    if (clap_flags & clap::param_is_readonly) flags |= ParameterInfo::kIsReadOnly;
    if (clap_flags & clap::param_is_hidden) flags |= ParameterInfo::kIsHidden;
    if (clap_flags & clap::param_is_bypass) flags |= ParameterInfo::kIsBypass;
    if (clap_flags & clap::param_is_enum) flags |= ParameterInfo::kIsList;
    return flags;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

} // namespace

// A stepped value is floored to a whole step before the division: with 4 steps, a host value of 3
// becomes 0.75. A step count of 0 means continuous and also must not reach the division.
ParamValue Parameters::vst3_value(const clapfw::Param& param, float framework_normalized) {
    const uint32 steps = param.step_count();
    const double host = param.to_host(framework_normalized);
    return steps == 0 ? host : std::floor(host) / double(steps);
}

// With 4 steps, 0.75 becomes 3.0, and 0.6 becomes 2.4: the result is not rounded here. Clamping
// limits the range but lets NaN through, so callers check for finite values first.
double Parameters::host_value(const clapfw::Param& param, ParamValue normalized) {
    const uint32 steps = param.step_count();
    return steps == 0 ? clamp01(normalized) : clamp01(normalized) * double(steps);
}

clapfw::Param* Parameters::find(ParamID id) const { return params_.find_by_host_id(id); }

tresult Parameters::info(int32 index, ParameterInfo& info) const {
    if (index < 0 || index >= count()) return kInvalidArgument;
    const clapfw::Param& param = params_.at(std::size_t(index));
    const clapfw::ParamDescription& desc = param.description();
    std::memset(&info, 0, sizeof(info));
    info.id = param.host_id() & 0x7FFFFFFFu; // the interface keeps the top bit for itself
    vst3::text::write_utf16_field(desc.name, info.title, 128);
    vst3::text::write_utf16_field(desc.name, info.shortTitle, 128);
    info.units[0] = 0; // the value texts carry the unit; plain values are not in it (see to_plain)
    const bool stepped = (desc.clap_flags & (clap::param_is_stepped | clap::param_is_enum)) != 0;
    // In VST 3 a step count of 0 means a continuous parameter, which is what an unstepped one
    // reports.
    info.stepCount = stepped ? int32(param.step_count()) : 0;
    info.defaultNormalizedValue = vst3_value(param, param.default_normalized());
    info.unitId = kRootUnitId;
    info.flags = vst3_flags(desc.clap_flags, desc.kind);
    return kResultOk;
}

tresult Parameters::text_of(ParamID id, ParamValue normalized, String128 out) const {
    const clapfw::Param* param = find(id);
    if (!param || !out || !std::isfinite(normalized)) return kInvalidArgument;
    // The value takes the same route as in set, so the text describes what the parameter would
    // hold after setting this value.
    const std::string text = param->text_for(param->from_host(host_value(*param, normalized)));
    vst3::text::write_utf16_field(text, out, 128);
    return kResultOk;
}

tresult Parameters::value_of(ParamID id, const char16_t* text, ParamValue& normalized) const {
    const clapfw::Param* param = find(id);
    if (!param || !text) return kResultFalse;
    const auto value = param->normalized_for(vst3::text::to_utf8(vst3::text::utf16_field(text, 128)));
    if (!value) return kResultFalse;
    // Written only on success; when the text does not parse, the caller's value is left as it was.
    normalized = vst3_value(*param, *value);
    return kResultOk;
}

// A host's plain value is the normalized value itself, as earlier builds of the bundle answered:
// hosts store automation and their own copies of the values in these units.
ParamValue Parameters::to_plain(ParamID id, ParamValue normalized) const {
    // The condition covers both tests: an unknown id or a non-finite value gives 0.0, and 1.5
    // gives 1.0.
    return find(id) && std::isfinite(normalized) ? clamp01(normalized) : 0.0;
}

ParamValue Parameters::to_normalized(ParamID id, ParamValue plain) const {
    return find(id) && std::isfinite(plain) ? clamp01(plain) : 0.0;
}

ParamValue Parameters::current(ParamID id) const {
    const clapfw::Param* param = find(id);
    // Reads the value without modulation, so what the host sees and stores is the parameter's own
    // setting.
    return param ? clamp01(vst3_value(*param, param->unmodulated_normalized())) : 0.0;
}

tresult Parameters::set(ParamID id, ParamValue normalized) {
    clapfw::Param* param = find(id);
    if (!param || !std::isfinite(normalized)) return kInvalidArgument;
    param->set_normalized(param->from_host(host_value(*param, normalized)));
    return kResultOk;
}

} // namespace stavel_vst3
