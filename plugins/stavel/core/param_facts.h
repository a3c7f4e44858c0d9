#pragma once
// The ten parameters' facts, written once, in host order: id, display name, range, default, unit and
// the Settings member each one sets. The plug-in's parameter descriptions, the settings
// validation, the editor's knobs and its edit mapping all read this table; help texts stay in the
// editor. Plain constexpr data: no CLAP, no allocation.

#include <array>
#include <cstdint>
#include <span>

#include "core/settings.h"

namespace stavel {

// Host order of the parameters: index into param_facts and into the plug-in's parameter set.
enum ParamIndex : uint32_t {
    param_source,
    param_segment,
    param_grid,
    param_target,
    param_amount,
    param_range,
    param_from,
    param_gate,
    param_output,
    param_bypass,
    param_count,
};

enum class ParamShape : uint8_t {
    Linear, // float, normalised linearly
    Skewed, // float, n = ((v - min) / (max - min)) ^ skew_factor
    Choice, // one of `choices`, by index
    Switch, // off or on
};

struct ParamChoice {
    const char* id;   // what a saved state stores
    const char* name; // what the host and the editor show
};

struct ParamFacts {
    const char* id;   // short lower-case id, also the state key; the host id is its hash
    const char* name; // display name
    ParamShape shape;
    // Floats: the plain range, default and unit suffix (it begins with a space) and the member of
    // Settings the value goes to. Choices and the switch: the default index (0 or 1 for a switch).
    float min = 0.0f, max = 1.0f, default_value = 0.0f;
    const char* unit = "";
    float skew_factor = 1.0f;
    float Settings::*field = nullptr;
    std::span<const ParamChoice> choices = {};
    // Choices and the switch: their Settings member as an index, both ways. Writing maps an index
    // outside the choices as the plug-in always has: to the first choice, or to "1 bar".
    int32_t (*index_in)(const Settings&) = nullptr;
    void (*set_index)(Settings&, int32_t) = nullptr;

    constexpr bool is_float() const { return field != nullptr; }
};

inline constexpr std::array<ParamChoice, 2> source_choices{{{"audio", "Audio"}, {"midi", "MIDI"}}};
inline constexpr std::array<ParamChoice, 2> segment_choices{{{"notes", "Notes"}, {"grid", "Grid"}}};
inline constexpr std::array<ParamChoice, 5> grid_choices{
    {{"bar", "1 bar"}, {"1-2", "1/2"}, {"1-4", "1/4"}, {"1-8", "1/8"}, {"1-16", "1/16"}}};

inline constexpr std::array<ParamFacts, param_count> param_facts{{
    {.id = "source",
     .name = "Note source",
     .shape = ParamShape::Choice,
     .choices = source_choices,
     .index_in = [](const Settings& s) { return int32_t(s.source == Source::Midi ? 1 : 0); },
     .set_index = [](Settings& s, int32_t i) { s.source = i == 1 ? Source::Midi : Source::Audio; }},
    {.id = "segment",
     .name = "Parts from",
     .shape = ParamShape::Choice,
     .default_value = 1.0f,
     .choices = segment_choices,
     .index_in = [](const Settings& s) { return int32_t(s.segment == Segment::Grid ? 1 : 0); },
     .set_index = [](Settings& s, int32_t i) { s.segment = i == 1 ? Segment::Grid : Segment::Notes; }},
    {.id = "grid",
     .name = "Grid",
     .shape = ParamShape::Choice,
     .default_value = 2.0f,
     .choices = grid_choices,
     .index_in = [](const Settings& s) { return int32_t(s.grid); },
     .set_index = [](Settings& s, int32_t i) { s.grid = i >= 1 && i <= 4 ? static_cast<Grid>(i) : Grid::Bar; }},
    {"target", "Target", ParamShape::Linear, -40.0f, 0.0f, -14.0f, " LUFS", 1.0f, &Settings::target},
    {"amount", "Amount", ParamShape::Linear, 0.0f, 100.0f, 100.0f, " %", 1.0f, &Settings::amount},
    {"range", "Range", ParamShape::Linear, 0.0f, 24.0f, 12.0f, " dB", 1.0f, &Settings::range},
    {"from", "Measure from", ParamShape::Skewed, 20.0f, 300.0f, 20.0f, " Hz", 0.5f, &Settings::measure_from},
    {"gate", "Gate", ParamShape::Linear, -60.0f, -20.0f, -48.0f, " dB", 1.0f, &Settings::gate},
    {"output", "Output", ParamShape::Linear, -12.0f, 12.0f, 0.0f, " dB", 1.0f, &Settings::output},
    {.id = "bypass",
     .name = "Bypass",
     .shape = ParamShape::Switch,
     .index_in = [](const Settings& s) { return int32_t(s.bypass ? 1 : 0); },
     .set_index = [](Settings& s, int32_t i) { s.bypass = i != 0; }},
}};

// The Settings record of every parameter at its default.
constexpr Settings default_settings() {
    Settings s;
    for (const ParamFacts& p : param_facts) {
        if (p.is_float()) s.*p.field = p.default_value;
        else p.set_index(s, static_cast<int32_t>(p.default_value));
    }
    return s;
}

// The engine's built-in settings are the parameters' defaults.
static_assert(default_settings() == Settings{});

} // namespace stavel
