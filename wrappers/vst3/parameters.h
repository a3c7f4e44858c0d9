#pragma once
// The framework's parameters as VST 3 parameters: the same host ids, and the VST 3 normalized
// value of each (0..1) mapped onto the framework's host value as projects saved with earlier
// builds expect: a float's host value is its normalized value; a stepped parameter's is its step,
// normalized / step count. Non-finite values from a host are treated as absent. [main-thread],
// except `host_value` (any thread).

#include <optional>
#include <string>

#include "vst3/abi/all.h"
#include "framework/param_set.h"

namespace stavel_vst3 {

class Parameters {
public:
    explicit Parameters(clapfw::ParamSet& params) : params_(params) {}

    vst3::int32 count() const { return vst3::int32(params_.size()); }
    vst3::tresult info(vst3::int32 index, vst3::ParameterInfo& info) const;
    clapfw::Param* find(vst3::ParamID id) const;

    vst3::tresult text_of(vst3::ParamID id, vst3::ParamValue normalized, vst3::String128 out) const;
    vst3::tresult value_of(vst3::ParamID id, const char16_t* text, vst3::ParamValue& normalized) const;
    vst3::ParamValue to_plain(vst3::ParamID id, vst3::ParamValue normalized) const;
    vst3::ParamValue to_normalized(vst3::ParamID id, vst3::ParamValue plain) const;
    vst3::ParamValue current(vst3::ParamID id) const;
    vst3::tresult set(vst3::ParamID id, vst3::ParamValue normalized);

    // The VST 3 value of a parameter's framework normalized value, and back to its host value.
    static vst3::ParamValue vst3_value(const clapfw::Param& param, float framework_normalized);
    static double host_value(const clapfw::Param& param, vst3::ParamValue vst3_normalized);

private:
    clapfw::ParamSet& params_;
};

} // namespace stavel_vst3
