#pragma once
// The leveller's whole configuration: rebuilt from the parameters before every block (audio thread)
// and by the editor (GUI thread). A plain value; validation allocates nothing.

#include <cstdint>
#include <optional>

#include "core/engine_error.h"
#include "dsp/tracker.h"

namespace stavel {

using Source = dsp::Source;

// Grid division of the part clock. A bar always counts 4 beats; the host's time signature is not used.
enum class Grid : uint8_t { Bar = 0, Half = 1, Quarter = 2, Eighth = 3, Sixteenth = 4 };

// What starts a part: each new note, or each grid line.
enum class Segment : uint8_t { Notes = 0, Grid = 1 };

// Defaults are the engine's built-in settings, in force until the first real apply; ranges and
// defaults are the parameters' (core/param_facts.h, which checks that the two agree).
struct Settings {
    float target = -14.0f;      // LUFS
    float amount = 100.0f;      // percent
    float range = 12.0f;        // dB
    float measure_from = 20.0f; // Hz; 20 means no measurement high-pass
    float gate = -48.0f;        // dB
    float output = 0.0f;        // dB
    Grid grid = Grid::Quarter;
    Source source = Source::Audio;
    Segment segment = Segment::Grid;
    bool bypass = false;

    bool operator==(const Settings&) const = default;
};

// Nothing when `settings` may be applied, else NonFiniteSetting (any float is NaN or infinite,
// checked first) or SettingOutOfRange (outside a parameter's range, bounds inclusive).
std::optional<EngineError> validate_settings(const Settings& settings);

// Beats between two grid lines; an enumerator out of range counts as a bar.
inline double beats_per_line(Grid grid) {
    switch (grid) {
    case Grid::Half: return 2.0;
    case Grid::Quarter: return 1.0;
    case Grid::Eighth: return 0.5;
    case Grid::Sixteenth: return 0.25;
    case Grid::Bar: break;
    }
    return 4.0;
}

} // namespace stavel
