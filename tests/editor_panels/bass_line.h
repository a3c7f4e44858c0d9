#pragma once
// A generated bass line for feeding the plug-in: notes of a few harmonics at changing levels,
// each with a short attack and release and a short rest after it, so the pitch tracker finds
// every note and the leveller has something to level.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace stavel::test {

struct BassNote {
    double hz;
    double peak_db; // dBFS of the note's peak
    double seconds;
};

// Mono samples at `sample_rate` for `notes`, each followed by `rest_seconds` of silence.
inline std::vector<float> render_bass_line(const std::vector<BassNote>& notes, double sample_rate,
                                           double rest_seconds = 0.03) {
    std::vector<float> out;
    const double ramp_seconds = 0.005;
    for (const BassNote& note : notes) {
        const auto frames = static_cast<std::size_t>(note.seconds * sample_rate);
        const double amplitude = std::pow(10.0, note.peak_db / 20.0) / 1.5; // harmonics add up to 1.5
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / sample_rate;
            const double envelope = std::min({1.0, t / ramp_seconds, (note.seconds - t) / ramp_seconds});
            const double phase = 2.0 * std::numbers::pi * note.hz * t;
            const double wave = std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase);
            out.push_back(static_cast<float>(amplitude * std::max(envelope, 0.0) * wave));
        }
        out.resize(out.size() + static_cast<std::size_t>(rest_seconds * sample_rate), 0.0f);
    }
    return out;
}

// Thirty-six notes on four pitches at levels jumping between about −8 and −32 dBFS, and two
// quiet ones under the default gate.
inline std::vector<BassNote> switch_up_bass_line() {
    const double pitches_hz[] = {55.0, 73.42, 65.41, 82.41};
    const double levels_db[] = {-10.0, -22.0, -14.0, -30.0, -8.0, -18.0, -26.0, -12.0, -20.0};
    std::vector<BassNote> notes;
    for (int k = 0; k < 36; ++k) {
        const double level = (k == 13 || k == 29) ? -62.0 : levels_db[k % 9];
        notes.push_back({pitches_hz[(k / 2) % 4], level, 0.44});
    }
    return notes;
}

} // namespace stavel::test
