#pragma once
// Why the engine refused a call: a value for callers to branch on, and its words for a person.

#include <cstdint>

namespace stavel {

enum class EngineError : uint8_t {
    UnsupportedSampleRate,   // create: outside min_sample_rate_hz .. max_sample_rate_hz, or NaN
    UnsupportedChannelCount, // create: neither 1 nor 2
    NonFiniteSetting,        // apply_settings: a float setting is NaN or infinite
    SettingOutOfRange,       // apply_settings: a float setting is outside its bounds
};

// Short lower-case text, static storage: "unsupported sample rate", "unsupported channel count",
// "non-finite setting", "setting out of range".
constexpr const char* describe(EngineError error) {
    switch (error) {
    case EngineError::UnsupportedSampleRate: return "unsupported sample rate";
    case EngineError::UnsupportedChannelCount: return "unsupported channel count";
    case EngineError::NonFiniteSetting: return "non-finite setting";
    case EngineError::SettingOutOfRange: return "setting out of range";
    }
    return "unknown engine error";
}

} // namespace stavel
