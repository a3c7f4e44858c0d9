#pragma once
// Generated test signals: sines, harmonic tones with decaying partials, glides and noise bursts.
// Phases run in double precision so long signals stay clean.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

namespace dsp::test::fixtures {

inline constexpr double two_pi = 2.0 * std::numbers::pi;

inline std::vector<float> silence(std::size_t samples) { return std::vector<float>(samples, 0.0f); }

inline std::vector<float> sine(double hz, double sample_rate, std::size_t samples, double amplitude = 0.5,
                               double phase = 0.0) {
    std::vector<float> out(samples);
    for (std::size_t n = 0; n < samples; ++n)
        out[n] = static_cast<float>(amplitude * std::sin(two_pi * hz * static_cast<double>(n) / sample_rate + phase));
    return out;
}

struct Partial {
    double amplitude;
    double decay_s; // time constant of the partial's exponential decay; 0 = steady
};

// Sum of harmonics of f0 (partial i at (i + 1) * f0), each decaying on its own.
inline std::vector<float> harmonic_tone(double f0, double sample_rate, std::size_t samples,
                                        std::initializer_list<Partial> partials) {
    std::vector<float> out(samples, 0.0f);
    int h = 1;
    for (const Partial& p : partials) {
        for (std::size_t n = 0; n < samples; ++n) {
            const double t = static_cast<double>(n) / sample_rate;
            const double env = p.decay_s > 0.0 ? std::exp(-t / p.decay_s) : 1.0;
            out[n] += static_cast<float>(p.amplitude * env * std::sin(two_pi * h * f0 * t + 0.3 * h));
        }
        ++h;
    }
    return out;
}

// A plucked-bass-like tone: the second harmonic is louder than the fundamental.
inline std::vector<float> bass_tone(double f0, double sample_rate, std::size_t samples) {
    return harmonic_tone(f0, sample_rate, samples,
                         {{0.15, 1.5}, {0.35, 0.8}, {0.2, 0.5}, {0.12, 0.35}, {0.08, 0.25}, {0.05, 0.2}});
}

// Sine whose frequency moves at a constant rate in semitones per second (phase-continuous).
inline std::vector<float> glide(double start_hz, double semitones_per_s, double sample_rate, std::size_t samples,
                                double amplitude = 0.5) {
    std::vector<float> out(samples);
    double phase = 0.0;
    for (std::size_t n = 0; n < samples; ++n) {
        const double hz = start_hz * std::pow(2.0, semitones_per_s * static_cast<double>(n) / sample_rate / 12.0);
        out[n] = static_cast<float>(amplitude * std::sin(phase));
        phase += two_pi * hz / sample_rate;
    }
    return out;
}

// Sine that changes frequency at segment boundaries without a phase jump.
struct Segment {
    double hz;
    std::size_t samples;
};
inline std::vector<float> stepped_tone(std::initializer_list<Segment> segments, double sample_rate,
                                       double amplitude = 0.5) {
    std::vector<float> out;
    double phase = 0.0;
    for (const Segment& s : segments) {
        for (std::size_t n = 0; n < s.samples; ++n) {
            out.push_back(static_cast<float>(amplitude * std::sin(phase)));
            phase += two_pi * s.hz / sample_rate;
        }
    }
    return out;
}

// White noise, uniform in [-amplitude, amplitude], reproducible.
inline std::vector<float> noise(std::size_t samples, float amplitude, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> out(samples);
    for (float& v : out) v = dist(rng);
    return out;
}

inline std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::size_t ms(double milliseconds, double sample_rate) {
    return static_cast<std::size_t>(std::lround(milliseconds * 0.001 * sample_rate));
}

} // namespace dsp::test::fixtures
