/*
 * Turns the parameters and persisted fields into one JSON text and back. encode_state writes
 * unmodulated values, each as an object with one member whose key names its form, such as "f32" or
 * "bool". decode_state checks and collects the whole document before it applies anything, so a
 * refused document changes nothing. Well-formed parameters with unknown ids are skipped, and
 * parameters absent from the document keep their values.
 */
#include "framework/state_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/value_text.h"

namespace clapfw {

namespace {

using json = nlohmann::json;

// Adds the quotes and escapes. Bytes that are not valid UTF-8 become the replacement character;
// the library's default would throw instead.
std::string json_string(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string param_value_json(const Param& param) {
    switch (param.kind()) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: {
        const float v = param.unmodulated_value();
        // JSON has no infinity or NaN, so such a value is written as null.
        return std::string("{\"f32\":") + (std::isfinite(v) ? shortest_float_json(v) : "null") + "}";
    }
    case ParamKind::Bool: return std::string("{\"bool\":") + (param.unmodulated_on() ? "true" : "false") + "}";
    case ParamKind::Enum: {
        const int32_t index = param.unmodulated_index();
        const auto& variants = param.description().variants;
        // The variant's id is preferred to its position, so a save still finds the right variant
        // after the list is reordered. A variant without an id, or an index outside the list, is
        // saved as a number.
        if (index >= 0 && std::size_t(index) < variants.size() && !variants[std::size_t(index)].id.empty())
            return "{\"string\":" + json_string(variants[std::size_t(index)].id) + "}";
        return "{\"i32\":" + std::to_string(index) + "}";
    }
    }
    return "null";
}

// One parameter value as read from the document, before it is applied.
struct ParamValue {
    // F32Null carries no number; applying it leaves the parameter as it is.
    enum class Form { F32, F32Null, Bool, String, I32 } form = Form::F32Null;
    double number = 0.0;
    bool flag = false;
    std::string text;
    int64_t index = 0;
};

bool read_param_value(const json& value, ParamValue& out) {
    // Exactly one member is allowed, so the form is never ambiguous.
    if (!value.is_object() || value.size() != 1) return false;
    const auto member = value.begin();
    const std::string& key = member.key();
    const json& inner = member.value();
    if (key == "f32") {
        if (inner.is_null()) out.form = ParamValue::Form::F32Null; // a non-finite value was saved
        else if (inner.is_number()) {
            out.form = ParamValue::Form::F32;
            out.number = inner.get<double>();
        } else {
            return false;
        }
        return true;
    }
    if (key == "bool" && inner.is_boolean()) {
        out.form = ParamValue::Form::Bool;
        out.flag = inner.get<bool>();
        return true;
    }
    if (key == "string" && inner.is_string()) {
        out.form = ParamValue::Form::String;
        out.text = inner.get<std::string>();
        return true;
    }
    if (key == "i32" && (inner.is_number_integer())) {
        // An unsigned number above the int64 range is capped first. A plain cast would turn
        // 18446744073709551615 into -1, which would pass the range check below; capped, it is
        // refused there.
        const int64_t index = inner.is_number_unsigned() ? int64_t(std::min<uint64_t>(inner.get<uint64_t>(), INT64_MAX))
                                                         : inner.get<int64_t>();
        if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max()) return false;
        out.form = ParamValue::Form::I32;
        out.index = index;
        return true;
    }
    return false;
}

// Saves made by this plug-in hold only values in range; a damaged, hand-edited or newer
// document is brought into range rather than stored as it is, so that whatever loads can run.
void apply_param_value(Param& param, const ParamValue& value) {
    // A value whose form does not suit the parameter's kind is ignored, so a "bool" stored for a
    // float parameter changes nothing and the load goes on.
    switch (param.kind()) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed:
        if (value.form == ParamValue::Form::F32) {
            // Bounded in double first: a number past the float range must not become infinite.
            const double limit = double(std::numeric_limits<float>::max());
            param.set_plain(static_cast<float>(std::clamp(value.number, -limit, limit)));
        }
        break;
    case ParamKind::Bool:
        if (value.form == ParamValue::Form::Bool) param.set_on(value.flag);
        break;
    case ParamKind::Enum:
        if (value.form == ParamValue::Form::String) {
            const auto& variants = param.description().variants;
            // An id that no variant has leaves the parameter alone. The loop does not stop at a
            // match, so among equal ids the last one counts.
            for (std::size_t i = 0; i < variants.size(); ++i)
                if (variants[i].id == value.text) param.set_index(int32_t(i));
        } else if (value.form == ParamValue::Form::I32) {
            param.set_index(int32_t(value.index));
        }
        break;
    }
}

} // namespace

std::string encode_state(const ParamSet& params, const char* version) {
    std::vector<std::pair<std::string, std::string>> members;
    for (std::size_t i = 0; i < params.size(); ++i)
        members.emplace_back(params.at(i).description().id, param_value_json(params.at(i)));
    // Sorted by id, so the text does not depend on the order in which parameters were added.
    std::sort(members.begin(), members.end());

    std::string doc = "{\"version\":" + json_string(version ? version : "") + ",\"params\":{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i) doc += ',';
        doc += json_string(members[i].first) + ':' + members[i].second;
    }
    doc += "},\"fields\":{";
    // The loop may leave fields out, so the comma depends on whether one has been written, not on
    // the position.
    bool first = true;
    for (const PersistedField& field : params.fields()) {
        const auto text = field.save ? field.save() : std::nullopt;
        if (!text) continue; // a field that cannot be written is left out
        if (!first) doc += ',';
        first = false;
        doc += json_string(field.key) + ':' + json_string(*text);
    }
    doc += "}}";
    return doc;
}

bool decode_state(const ParamSet& params, std::string_view document) {
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object and fails the next check.
    const json doc = json::parse(document.begin(), document.end(), nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return false;
    const auto version = doc.find("version");
    // The version may be absent, but if present it must be a string. Its content is not compared
    // with anything.
    if (version != doc.end() && !version->is_string()) return false;
    const auto params_json = doc.find("params");
    const auto fields_json = doc.find("fields");
    if (params_json == doc.end() || !params_json->is_object()) return false;
    if (fields_json == doc.end() || !fields_json->is_object()) return false;

    // Read everything first, so that a malformed member leaves every parameter as it was.
    std::vector<std::pair<Param*, ParamValue>> values;
    for (const auto& [key, value] : params_json->items()) {
        ParamValue parsed;
        // Checked before the id is looked up, so a malformed value refuses the document even for
        // an unknown parameter.
        if (!read_param_value(value, parsed)) return false;
        if (Param* param = params.find_by_id(key)) values.emplace_back(param, std::move(parsed));
    }
    std::vector<std::pair<const PersistedField*, std::string>> fields;
    for (const auto& [key, value] : fields_json->items()) {
        if (!value.is_string()) return false;
        for (const PersistedField& field : params.fields())
            if (field.key == key) fields.emplace_back(&field, value.get<std::string>());
    }

    for (auto& [param, value] : values) apply_param_value(*param, value); // key order
    // Fields load after the parameters, so a load function that reads parameters sees the new
    // values. Its failure does not change the result.
    for (auto& [field, text] : fields)
        if (field->load) field->load(text); // a field that does not parse is ignored
    return true;
}

} // namespace clapfw
