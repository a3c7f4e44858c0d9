#pragma once
// The filters the part measurement hears through: an optional 4th-order high-pass at
// "Measure from" (single precision) followed by the BS.1770 K-weighting (double precision).
// They filter the measurement tap only; the gain path never passes through them.
// Audio thread only; no allocation.

#include <array>

namespace stavel {

// Two identical state-variable high-pass stages in cascade, each -3 dB at the cut-off.
class MeasureHighpass {
public:
    // Redesigns the coefficients; the states are kept. At exactly 20 Hz (the bottom of the
    // range) the filter passes the signal through unchanged, whatever its states hold.
    void design(float cutoff_hz, float sample_rate_hz);

    void clear() { state_ = {}; }

    float process(int channel, float x) {
        Stage* stages = state_[static_cast<unsigned>(channel)].data();
        return run_stage(stages[1], run_stage(stages[0], x));
    }

private:
    struct Stage {
        float ic1 = 0.0f, ic2 = 0.0f;
    };

    float run_stage(Stage& s, float x) const {
        const float v3 = x - s.ic2;
        const float v1 = a1_ * s.ic1 + a2_ * v3;
        const float v2 = s.ic2 + a2_ * s.ic1 + a3_ * v3;
        s.ic1 = 2.0f * v1 - s.ic1;
        s.ic2 = 2.0f * v2 - s.ic2;
        return m0_ * x + m1_ * v1 + m2_ * v2;
    }

    // Pass-through until designed.
    float a1_ = 1.0f, a2_ = 0.0f, a3_ = 0.0f, m0_ = 1.0f, m1_ = 0.0f, m2_ = 0.0f;
    std::array<std::array<Stage, 2>, 2> state_{}; // [channel][stage]
};

// BS.1770 K-weighting: a high shelf then a high-pass, transposed direct form II in doubles.
class KWeighting {
public:
    explicit KWeighting(float sample_rate_hz);

    void clear() { state_ = {}; }

    // Input widened from the high-pass output; the result is rounded to single precision, as
    // the energy is formed from the 32-bit weighted sample.
    float process(int channel, float x) {
        auto& st = state_[static_cast<unsigned>(channel)];
        const double y1 = run_biquad(shelf_, st[0], static_cast<double>(x));
        const double y2 = run_biquad(highpass_, st[1], y1);
        return static_cast<float>(y2);
    }

    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    const Coefficients& shelf() const { return shelf_; }
    const Coefficients& highpass() const { return highpass_; }

private:
    struct State {
        double z1 = 0.0, z2 = 0.0;
    };

    static double run_biquad(const Coefficients& c, State& s, double x) {
        const double y = c.b0 * x + s.z1;
        s.z1 = c.b1 * x - c.a1 * y + s.z2;
        s.z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    Coefficients shelf_;
    Coefficients highpass_;
    std::array<std::array<State, 2>, 2> state_{}; // [channel][biquad]
};

} // namespace stavel
