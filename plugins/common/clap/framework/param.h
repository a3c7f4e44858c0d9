#pragma once
// One plug-in parameter: its fixed description and its live values.
//
// Threads: values are 32-bit atomics, read lock-free from any thread. Writers are the host's
// threads (audio thread for in-block events and handed-over editor edits, main thread for
// flushes and state loads); the host never runs two of those at once, so there is one writer
// at a time and readers never see a torn value.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clapfw {

enum class ParamKind : uint8_t { FloatLinear, FloatSkewed, Enum, Bool };

struct EnumVariant {
    std::string id;   // what the saved state stores
    std::string name; // what the host and the text conversions show
};

struct ParamDescription {
    std::string id;   // short lower-case id, also the state key
    std::string name; // display name
    ParamKind kind = ParamKind::FloatLinear;
    float min = 0.0f, max = 1.0f; // plain range of a float parameter
    float skew_factor = 1.0f;     // n = ((v - min) / (max - min)) ^ skew_factor
    float default_plain = 0.0f;   // float default
    int32_t default_index = 0;    // enum default
    bool default_on = false;      // bool default
    std::string unit;             // suffix, begins with a space (" dB")
    std::vector<EnumVariant> variants;
    uint32_t clap_flags = 0;
};

class Param {
public:
    explicit Param(ParamDescription desc);
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const ParamDescription& description() const { return desc_; }
    uint32_t host_id() const { return host_id_; }
    ParamKind kind() const { return desc_.kind; }
    bool is_float() const { return desc_.kind == ParamKind::FloatLinear || desc_.kind == ParamKind::FloatSkewed; }

    // Current values, modulation included: what the engine and the editor read.
    float value() const { return plain_.load(std::memory_order_relaxed); }
    int32_t index() const { return index_.load(std::memory_order_relaxed); }
    bool on() const { return on_.load(std::memory_order_relaxed); }
    float normalized() const { return normalized_.load(std::memory_order_relaxed); }

    // Unmodulated values: what the host, the editor or the state set last; the state saves these.
    float unmodulated_value() const { return unmod_plain_.load(std::memory_order_relaxed); }
    int32_t unmodulated_index() const { return unmod_index_.load(std::memory_order_relaxed); }
    bool unmodulated_on() const { return unmod_on_.load(std::memory_order_relaxed); }
    float unmodulated_normalized() const { return unmod_normalized_.load(std::memory_order_relaxed); }
    float modulation() const { return modulation_.load(std::memory_order_relaxed); }
    float default_normalized() const { return default_normalized_; }

    // Mapping between plain and normalized values (clamped into range first).
    float normalize(float plain) const;
    float denormalize(float normalized) const;
    int32_t index_from_normalized(float normalized) const;
    uint32_t step_count() const; // 0 for floats, variants - 1 for enums, 1 for bool

    // Host units: normalized for floats, 0 .. step count for stepped parameters.
    double to_host(float normalized) const;
    float from_host(double host_value) const;

    // Writers. No writer can put a value outside the range: a parameter always holds a value
    // the plug-in can run with, whatever a host or a saved project hands over.
    void set_normalized(float normalized);
    void set_modulation(float offset_normalized);
    // A float's plain value (state load), clamped into the range; one that is not finite keeps
    // the current value.
    void set_plain(float plain);
    // An enumeration's variant (state load); an index outside the variants takes the default.
    void set_index(int32_t index);
    void set_on(bool on);
    void reset_to_default();

    // The normalized value whose plain value is `plain` (clamped into the range), or the closest
    // there is: what an editor sends so the host shows the plain value it meant ("30 %", not
    // "30.000002 %").
    float normalized_showing(float plain) const;

    // Text shown by the host for a normalized value, with the unit.
    std::string text_for(float normalized) const;
    // Normalized value for typed text, or nothing when the text does not convert. For a float,
    // the normalized value whose plain value the text names, so that text -> value -> text gives
    // the same text.
    std::optional<float> normalized_for(std::string_view text) const;

private:
    float snap(float normalized) const;
    std::string shortest_text_of(float plain) const;
    void publish(); // recomputes the current values from the unmodulated ones and the offset

    ParamDescription desc_;
    uint32_t host_id_;
    float default_normalized_;

    std::atomic<float> plain_{0.0f}, normalized_{0.0f};
    std::atomic<float> unmod_plain_{0.0f}, unmod_normalized_{0.0f};
    std::atomic<int32_t> index_{0}, unmod_index_{0};
    std::atomic<bool> on_{false}, unmod_on_{false};
    std::atomic<float> modulation_{0.0f};
};

} // namespace clapfw
