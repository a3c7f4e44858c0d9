#include "framework/param.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "framework/host_id.h"
#include "framework/value_text.h"

namespace clapfw {

namespace {

float clamp01(float n) {
    if (!(n >= 0.0f)) return 0.0f; // NaN lands at the bottom
    return std::min(n, 1.0f);
}

// Nearest whole number, halves away from zero.
int32_t round_half_away(float x) { return static_cast<int32_t>(std::round(x)); }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

Param::Param(ParamDescription desc) : desc_(std::move(desc)), host_id_(host_id_of(desc_.id)) {
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: default_normalized_ = normalized_showing(desc_.default_plain); break;
    case ParamKind::Enum:
        default_normalized_ =
            desc_.variants.size() > 1 ? float(desc_.default_index) / float(desc_.variants.size() - 1) : 0.0f;
        break;
    case ParamKind::Bool: default_normalized_ = desc_.default_on ? 1.0f : 0.0f; break;
    }
    reset_to_default();
}

float Param::normalize(float plain) const {
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: {
        const float v = std::clamp(std::isnan(plain) ? desc_.min : plain, desc_.min, desc_.max);
        const float linear = (v - desc_.min) / (desc_.max - desc_.min);
        return desc_.kind == ParamKind::FloatLinear ? linear : std::pow(linear, desc_.skew_factor);
    }
    case ParamKind::Enum: {
        const int32_t last = int32_t(desc_.variants.size()) - 1;
        return last > 0 ? float(std::clamp(round_half_away(plain), 0, last)) / float(last) : 0.0f;
    }
    case ParamKind::Bool: return plain > 0.5f ? 1.0f : 0.0f;
    }
    return 0.0f;
}

float Param::denormalize(float normalized) const {
    const float n = clamp01(normalized);
    switch (desc_.kind) {
    case ParamKind::FloatLinear: return desc_.min + n * (desc_.max - desc_.min);
    case ParamKind::FloatSkewed: return desc_.min + (desc_.max - desc_.min) * std::pow(n, 1.0f / desc_.skew_factor);
    case ParamKind::Enum: return float(index_from_normalized(n));
    case ParamKind::Bool: return n > 0.5f ? 1.0f : 0.0f;
    }
    return 0.0f;
}

int32_t Param::index_from_normalized(float normalized) const {
    const int32_t last = int32_t(desc_.variants.size()) - 1;
    if (last <= 0) return 0;
    return round_half_away(clamp01(normalized) * float(last));
}

uint32_t Param::step_count() const {
    switch (desc_.kind) {
    case ParamKind::Enum: return desc_.variants.empty() ? 0 : uint32_t(desc_.variants.size() - 1);
    case ParamKind::Bool: return 1;
    default: return 0;
    }
}

double Param::to_host(float normalized) const {
    const uint32_t steps = step_count();
    return steps == 0 ? double(normalized) : double(normalized) * double(steps);
}

float Param::from_host(double host_value) const {
    const uint32_t steps = step_count();
    const double n = steps == 0 ? host_value : host_value / double(steps);
    return clamp01(static_cast<float>(n));
}

// Stepped parameters keep normalized values on their steps.
float Param::snap(float normalized) const {
    const float n = clamp01(normalized);
    switch (desc_.kind) {
    case ParamKind::Enum: {
        const int32_t last = int32_t(desc_.variants.size()) - 1;
        return last > 0 ? float(index_from_normalized(n)) / float(last) : 0.0f;
    }
    case ParamKind::Bool: return n > 0.5f ? 1.0f : 0.0f;
    default: return n;
    }
}

void Param::set_normalized(float normalized) {
    const float n = snap(normalized);
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: {
        // The plain value is what the engine uses and the state saves; the normalized value the
        // host reads back is taken from it, as a state load takes it, so that the host reads the
        // same value before saving and after loading. (Many normalized floats share one plain
        // float, so the host's own value cannot always survive that trip.) It is the one that
        // maps back to exactly this plain value, so the host's text shows "30 %", not
        // "30.000002 %".
        const float plain = denormalize(n);
        unmod_plain_.store(plain, std::memory_order_relaxed);
        unmod_normalized_.store(normalized_showing(plain), std::memory_order_relaxed);
        break;
    }
    case ParamKind::Enum:
        unmod_normalized_.store(n, std::memory_order_relaxed);
        unmod_index_.store(index_from_normalized(n), std::memory_order_relaxed);
        break;
    case ParamKind::Bool:
        unmod_normalized_.store(n, std::memory_order_relaxed);
        unmod_on_.store(n > 0.5f, std::memory_order_relaxed);
        break;
    }
    publish();
}

void Param::set_modulation(float offset_normalized) {
    modulation_.store(std::isfinite(offset_normalized) ? offset_normalized : 0.0f, std::memory_order_relaxed);
    publish();
}

void Param::set_plain(float plain) {
    if (!std::isfinite(plain)) return;
    const float v = std::clamp(plain, desc_.min, desc_.max);
    unmod_plain_.store(v, std::memory_order_relaxed);
    unmod_normalized_.store(is_float() ? normalized_showing(v) : normalize(v), std::memory_order_relaxed);
    publish();
}

void Param::set_index(int32_t index) {
    const int32_t last = int32_t(desc_.variants.size()) - 1;
    if (index < 0 || index > last) index = std::clamp(desc_.default_index, 0, std::max(last, 0));
    unmod_index_.store(index, std::memory_order_relaxed);
    unmod_normalized_.store(last > 0 ? float(index) / float(last) : 0.0f, std::memory_order_relaxed);
    publish();
}

void Param::set_on(bool on) { set_normalized(on ? 1.0f : 0.0f); }

void Param::reset_to_default() {
    modulation_.store(0.0f, std::memory_order_relaxed);
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: set_plain(desc_.default_plain); break;
    case ParamKind::Enum: set_index(desc_.default_index); break;
    case ParamKind::Bool: set_on(desc_.default_on); break;
    }
}

void Param::publish() {
    const float offset = modulation_.load(std::memory_order_relaxed);
    if (offset == 0.0f) {
        // Without modulation readers see the unmodulated value exactly.
        normalized_.store(unmod_normalized_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        plain_.store(unmod_plain_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        index_.store(unmod_index_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        on_.store(unmod_on_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return;
    }
    const float n = snap(unmod_normalized_.load(std::memory_order_relaxed) + offset);
    normalized_.store(n, std::memory_order_relaxed);
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: plain_.store(denormalize(n), std::memory_order_relaxed); break;
    case ParamKind::Enum: index_.store(index_from_normalized(n), std::memory_order_relaxed); break;
    case ParamKind::Bool: on_.store(n > 0.5f, std::memory_order_relaxed); break;
    }
}

// The normalized value whose plain value is `plain` (clamped into the range), or the closest
// there is. The 32-bit mapping is not exactly invertible: a skewed parameter's normalize then
// denormalize can land one float away, which shows as another last digit in the host's text.
float Param::normalized_showing(float plain) const {
    const float v = std::clamp(std::isnan(plain) ? desc_.min : plain, desc_.min, desc_.max);
    float best = normalize(v);
    float best_error = std::fabs(denormalize(best) - v);
    float down = best, up = best;
    for (int step = 0; step < 4 && best_error > 0.0f; ++step) {
        down = std::nextafter(down, 0.0f);
        up = std::nextafter(up, 1.0f);
        for (const float candidate : {down, up}) {
            const float error = std::fabs(denormalize(candidate) - v);
            if (error < best_error) {
                best = candidate;
                best_error = error;
            }
        }
    }
    return best;
}

// The fewest decimals that name `plain` to this parameter: typed back, the text gives the same plain
// value. A normalized value can reach only some floats of the range, so a value set as 30 may
// be held as 30.000002: that shows as "30", and "30" typed gives it back.
std::string Param::shortest_text_of(float plain) const {
    if (std::isfinite(plain) && plain >= desc_.min && plain <= desc_.max) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            char text[48];
            const auto written = std::to_chars(text, text + sizeof(text), static_cast<double>(plain),
                                               std::chars_format::fixed, decimals); // whatever the locale
            if (written.ec != std::errc()) break;
            const std::string_view shown(text, std::size_t(written.ptr - text));
            const auto number = parse_decimal(shown);
            if (number && denormalize(normalized_showing(static_cast<float>(*number))) == plain)
                return shown == "-0" ? std::string("0") : std::string(shown);
        }
    }
    return shortest_float_text(plain);
}

std::string Param::text_for(float normalized) const {
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: return shortest_text_of(denormalize(normalized)) + desc_.unit;
    case ParamKind::Enum: {
        const int32_t i = index_from_normalized(normalized);
        return i >= 0 && std::size_t(i) < desc_.variants.size() ? desc_.variants[std::size_t(i)].name : std::string();
    }
    case ParamKind::Bool: return clamp01(normalized) > 0.5f ? "On" : "Off";
    }
    return {};
}

std::optional<float> Param::normalized_for(std::string_view text) const {
    text = trim_unicode_space(text);
    switch (desc_.kind) {
    case ParamKind::FloatLinear:
    case ParamKind::FloatSkewed: {
        const std::string_view unit = desc_.unit;
        while (!unit.empty() && text.size() >= unit.size() && text.substr(text.size() - unit.size()) == unit)
            text.remove_suffix(unit.size());
        const auto number = parse_decimal(text);
        if (!number) return std::nullopt;
        return normalized_showing(static_cast<float>(std::clamp(*number, -1e30, 1e30)));
    }
    case ParamKind::Enum:
        for (std::size_t i = 0; i < desc_.variants.size(); ++i)
            if (desc_.variants[i].name == text)
                return desc_.variants.size() > 1 ? float(i) / float(desc_.variants.size() - 1) : 0.0f;
        return std::nullopt;
    case ParamKind::Bool:
        return equals_ignoring_ascii_case(text, "on") || equals_ignoring_ascii_case(text, "true") ? 1.0f : 0.0f;
    }
    return std::nullopt;
}

} // namespace clapfw
