#pragma once
// The bass riff the engine and plug-in benchmarks play: 250 ms notes with a short decay, a
// fundamental and four harmonics, the right channel slightly different from the left. One source,
// so the engine and CLAP figures measure the same audio.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace stavel::bench {

struct StereoSignal {
    std::vector<float> left, right;
};

inline StereoSignal bass_riff(double seconds, double sample_rate) {
    const double notes_hz[] = {41.2, 41.2, 55.0, 49.0, 61.7, 41.2, 73.4, 65.4};
    const auto frames = static_cast<std::size_t>(seconds * sample_rate);
    const auto note_frames = static_cast<std::size_t>(0.25 * sample_rate);
    StereoSignal b;
    b.left.resize(frames);
    b.right.resize(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const std::size_t k = n / note_frames;
        const double t = static_cast<double>(n % note_frames) / sample_rate;
        const double ph = 2.0 * std::numbers::pi * notes_hz[k % std::size(notes_hz)] * t;
        const double env = std::exp(-3.0 * t) * (0.3 + 0.1 * static_cast<double>(k % 3));
        const double tone = std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.33 * std::sin(3 * ph) + 0.25 * std::sin(4 * ph) +
                            0.2 * std::sin(5 * ph);
        b.left[n] = static_cast<float>(env * tone);
        b.right[n] = static_cast<float>(env * (tone + 0.05 * std::sin(7 * ph)));
    }
    return b;
}

} // namespace stavel::bench
