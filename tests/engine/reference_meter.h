#pragma once
// An independent, deliberately plain BS.1770 loudness meter for checking the engine's output:
// the standard's published 48 kHz K-weighting coefficients, direct form I in doubles, one mean
// square over a window (no gating).

#include <cmath>
#include <cstddef>
#include <vector>

namespace stavel::test {

// K-weighted copy of a 48 kHz signal, filtered from its first sample.
inline std::vector<double> k_weighted_48k(const std::vector<float>& x) {
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double run(double in) {
            const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            return out;
        }
    };
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Biquad rlb{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = rlb.run(shelf.run(static_cast<double>(x[i])));
    return y;
}

// Loudness of frames [begin, end) of one or two channels (right may be empty), in LUFS.
inline double reference_lufs_48k(const std::vector<float>& left, const std::vector<float>& right, size_t begin,
                                 size_t end) {
    double power = 0.0;
    for (const std::vector<float>* ch : {&left, &right}) {
        if (ch->empty()) continue;
        const std::vector<double> y = k_weighted_48k(*ch);
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i) sum += y[i] * y[i];
        power += sum / static_cast<double>(end - begin);
    }
    return 10.0 * std::log10(power) - 0.691;
}

} // namespace stavel::test
