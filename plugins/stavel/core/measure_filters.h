#pragma once
// The filters the part measurement hears through: an optional 4th-order high-pass at
// "Measure from" (single precision) followed by the BS.1770 K-weighting (double precision).
// They filter the measurement tap only; the gain path never passes through them.
// Both channels run side by side in one SSE2 register (a mono engine leaves the right lane at
// zero); each lane computes exactly what the scalar formulas give, in the same order.
// Audio thread only; no allocation.

#include <cmath>
#include <cstdint>

#include "core/stereo_frame.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define STAVEL_MEASURE_SSE2 1
#else
#define STAVEL_MEASURE_SSE2 0
#endif

namespace stavel {

class MeasureHighpass;
class KWeighting;
class DcLevelRun;
template <bool Highpass>
class WeighRun;

// The DC level of the measurement tap: two one-pole low-passes in cascade with 50 ms time
// constants each, in doubles. A part's filters start at rest on it, so a DC offset adds no
// loudness; a note's own swing leaks through only about (1 / (2 pi f 50 ms))^2 of its amplitude
// (0.6 % at 41 Hz), where starting on the instantaneous sample would take all of it. It is 0 from
// reset and after about 2 s of silence, and then starting at rest is zeroing. Audio thread only;
// no allocation.
class DcLevel {
public:
    explicit DcLevel(float sample_rate_hz) : k_(-std::expm1(-1.0 / (0.05 * static_cast<double>(sample_rate_hz)))) {}

    void clear() { first_[0] = first_[1] = second_[0] = second_[1] = 0.0; }

    void add(StereoFrame x) {
        for (int ch = 0; ch < 2; ++ch) {
            first_[ch] += (static_cast<double>(x[ch]) - first_[ch]) * k_;
            second_[ch] += (first_[ch] - second_[ch]) * k_;
            // Levels under -300 dB are no offset: end the decay there rather than in subnormals.
            if (std::fabs(second_[ch]) < 1e-15 && std::fabs(first_[ch]) < 1e-15) first_[ch] = second_[ch] = 0.0;
        }
    }

    StereoFrame level() const { return {static_cast<float>(second_[0]), static_cast<float>(second_[1])}; }

private:
    friend class DcLevelRun;
    double k_;
    double first_[2] = {0.0, 0.0}, second_[2] = {0.0, 0.0};
};

// Two identical state-variable high-pass stages in cascade, each -3 dB at the cut-off.
class MeasureHighpass {
public:
    // Redesigns the coefficients; the states are kept. At exactly 20 Hz (the bottom of the
    // range) the filter passes the signal through unchanged, whatever its states hold.
    void design(float cutoff_hz, float sample_rate_hz);

    void clear();

    // States as if `x` had been the input for ever (a constant input leaves both stages with no
    // output), so a part that begins on a DC offset does not hear it as a step. The same for
    // every cut-off; with x = 0 it is `clear`. Returns the output such a constant gives: 0, or x
    // when passing through.
    StereoFrame settle(StereoFrame x);

    StereoFrame process(StereoFrame x);

    // Designed at 20 Hz: the signal passes unchanged.
    bool passes_through() const { return pass_through_; }

private:
    template <bool>
    friend class WeighRun;

    // With the pass-through coefficients a stage returns its input and leaves its states as they
    // are (2 x ic - ic == ic), so that case skips the arithmetic.
    bool pass_through_ = true;
    float a1_ = 1.0f, a2_ = 0.0f, a3_ = 0.0f, m0_ = 1.0f, m1_ = 0.0f, m2_ = 0.0f;
#if STAVEL_MEASURE_SSE2
    // The coefficients in every lane, pass-through until designed.
    __m128 wa1_ = _mm_set1_ps(1.0f), wa2_ = _mm_setzero_ps(), wa3_ = _mm_setzero_ps();
    __m128 wm0_ = _mm_set1_ps(1.0f), wm1_ = _mm_setzero_ps(), wm2_ = _mm_setzero_ps();
    __m128 ic1_[2] = {}, ic2_[2] = {}; // per stage, lanes = channels
#else
    float ic1_[2][2] = {}, ic2_[2][2] = {}; // [stage][channel]
#endif
};

// BS.1770 K-weighting: a high shelf then a high-pass, transposed direct form II in doubles.
class KWeighting {
public:
    explicit KWeighting(float sample_rate_hz);

    void clear();

    // States as if `x` had been the input for ever: the shelf passes a constant at its DC gain
    // and the high-pass stage removes it. With x = 0 it is `clear`.
    void settle(StereoFrame x);

    // Input widened from the high-pass output; the result is rounded to single precision, as
    // the energy is formed from the 32-bit weighted sample.
    StereoFrame process(StereoFrame x);

    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };

private:
    template <bool>
    friend class WeighRun;
    Coefficients shelf_;
    Coefficients highpass_;
    double shelf_dc_gain_; // (b0 + b1 + b2) / (1 + a1 + a2), 1 up to rounding
#if STAVEL_MEASURE_SSE2
    struct Broadcast {
        __m128d b0, b1, b2, a1, a2;
    };
    Broadcast wide_[2];               // the coefficients of each biquad in both lanes
    __m128d z1_[2] = {}, z2_[2] = {}; // per biquad, lanes = channels
#else
    double z1_[2][2] = {}, z2_[2][2] = {};  // [biquad][channel]
#endif
};

// The DC level's recursion over consecutive frames with its state held in registers, for a loop
// of the caller's that runs other recursions beside it; the state is stored back when the run
// ends. Each `add` gives what `level()` then `add(tap)` give.
class DcLevelRun {
public:
    explicit DcLevelRun(DcLevel& dc);
    ~DcLevelRun();
    DcLevelRun(const DcLevelRun&) = delete;
    DcLevelRun& operator=(const DcLevelRun&) = delete;

    // `level_before`: the level before this frame, on which a part starting on it settles.
    void add(const StereoFrame& tap, StereoFrame& level_before);

private:
    DcLevel& dc_;
#if STAVEL_MEASURE_SSE2
    __m128d k_, first_, second_;
#endif
};

// Both measurement filters over consecutive frames of the measurement tap, with their states in
// registers, for a loop of the caller's that runs other recursions beside them; the states are
// stored back when the run ends. `Highpass` false: the high-pass passes the signal through
// (`MeasureHighpass::passes_through`) and is skipped. Each `weigh` gives what `weigh_stretch`
// gives for that frame.
template <bool Highpass>
class WeighRun {
public:
    WeighRun(MeasureHighpass& highpass, KWeighting& k_weighting);
    ~WeighRun();
    WeighRun(const WeighRun&) = delete;
    WeighRun& operator=(const WeighRun&) = delete;

    // The frame's energy: the squared weighted samples of both channels, widened from single
    // precision, summed.
    double weigh(const StereoFrame& tap);

private:
    MeasureHighpass& hp_;
    KWeighting& kw_;
#if STAVEL_MEASURE_SSE2
    __m128 a1_, a2_, a3_, m0_, m1_, m2_;
    __m128 ic1_[2], ic2_[2];
    KWeighting::Broadcast c0_, c1_;
    __m128d z1a_, z2a_, z1b_, z2b_;
#endif
};

// `n` frames of the measurement tap while a part is measured, as frame-by-frame calls of
// k_weighting.process(highpass.process(tap)) give: energy[i] is the frame's energy, the sum over
// both channels of the squared weighted sample widened from single precision (a silent right
// channel adds exactly nothing, so a mono engine gets its one channel's energy). Between parts
// the filters need not run: a part start settles every state of both.
inline void weigh_stretch(MeasureHighpass& highpass, KWeighting& k_weighting, const StereoFrame* tap, double* energy,
                          uint32_t n);

#if STAVEL_MEASURE_SSE2

inline void MeasureHighpass::clear() {
    for (int s = 0; s < 2; ++s) {
        ic1_[s] = _mm_setzero_ps();
        ic2_[s] = _mm_setzero_ps();
    }
}

inline StereoFrame MeasureHighpass::process(StereoFrame in) {
    if (pass_through_) return in;
    const __m128 a1 = wa1_, a2 = wa2_, a3 = wa3_, m0 = wm0_, m1 = wm1_, m2 = wm2_;
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 x = _mm_setr_ps(in[0], in[1], 0.0f, 0.0f);
    for (int s = 0; s < 2; ++s) {
        const __m128 ic1 = ic1_[s], ic2 = ic2_[s];
        const __m128 v3 = _mm_sub_ps(x, ic2);
        const __m128 v1 = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, v3));
        const __m128 v2 = _mm_add_ps(_mm_add_ps(ic2, _mm_mul_ps(a2, ic1)), _mm_mul_ps(a3, v3));
        ic1_[s] = _mm_sub_ps(_mm_mul_ps(two, v1), ic1);
        ic2_[s] = _mm_sub_ps(_mm_mul_ps(two, v2), ic2);
        x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, x), _mm_mul_ps(m1, v1)), _mm_mul_ps(m2, v2));
    }
    alignas(16) float out[4];
    _mm_store_ps(out, x);
    return {out[0], out[1]};
}

inline void KWeighting::clear() {
    for (int b = 0; b < 2; ++b) {
        z1_[b] = _mm_setzero_pd();
        z2_[b] = _mm_setzero_pd();
    }
}

inline StereoFrame KWeighting::process(StereoFrame in) {
    __m128d x = _mm_cvtps_pd(_mm_setr_ps(in[0], in[1], 0.0f, 0.0f));
    for (int b = 0; b < 2; ++b) {
        const Broadcast& c = wide_[b];
        const __m128d y = _mm_add_pd(_mm_mul_pd(c.b0, x), z1_[b]);
        z1_[b] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(c.b1, x), _mm_mul_pd(c.a1, y)), z2_[b]);
        z2_[b] = _mm_sub_pd(_mm_mul_pd(c.b2, x), _mm_mul_pd(c.a2, y));
        x = y;
    }
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_cvtpd_ps(x));
    return {out[0], out[1]};
}

// Two floats of a frame into the low lanes (the upper lanes zero), and back.
inline __m128 load_frame(const StereoFrame& f) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.data())));
}
inline void store_frame(StereoFrame& f, __m128 v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(f.data()), _mm_castps_si128(v));
}

inline DcLevelRun::DcLevelRun(DcLevel& dc)
    : dc_(dc), k_(_mm_set1_pd(dc.k_)), first_(_mm_loadu_pd(dc.first_)), second_(_mm_loadu_pd(dc.second_)) {}

inline DcLevelRun::~DcLevelRun() {
    _mm_storeu_pd(dc_.first_, first_);
    _mm_storeu_pd(dc_.second_, second_);
}

inline void DcLevelRun::add(const StereoFrame& tap, StereoFrame& level_before) {
    store_frame(level_before, _mm_cvtpd_ps(second_));
    // Two one-poles in doubles, ended at rest under 1e-15.
    first_ = _mm_add_pd(first_, _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(load_frame(tap)), first_), k_));
    second_ = _mm_add_pd(second_, _mm_mul_pd(_mm_sub_pd(first_, second_), k_));
    const __m128d floor = _mm_set1_pd(1e-15);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d settled = _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(second_, magnitude), floor),
                                       _mm_cmplt_pd(_mm_and_pd(first_, magnitude), floor));
    // A branch, rarely taken, so that the two recursions do not wait on the test.
    if (_mm_movemask_pd(settled) != 0) {
        first_ = _mm_andnot_pd(settled, first_);
        second_ = _mm_andnot_pd(settled, second_);
    }
}

template <bool Highpass>
inline WeighRun<Highpass>::WeighRun(MeasureHighpass& hp, KWeighting& kw)
    : hp_(hp), kw_(kw), a1_(hp.wa1_), a2_(hp.wa2_), a3_(hp.wa3_), m0_(hp.wm0_), m1_(hp.wm1_),
      m2_(hp.wm2_), ic1_{hp.ic1_[0], hp.ic1_[1]}, ic2_{hp.ic2_[0], hp.ic2_[1]}, c0_(kw.wide_[0]), c1_(kw.wide_[1]),
      z1a_(kw.z1_[0]), z2a_(kw.z2_[0]), z1b_(kw.z1_[1]), z2b_(kw.z2_[1]) {}

template <bool Highpass>
inline WeighRun<Highpass>::~WeighRun() {
    for (int s = 0; s < 2; ++s) {
        hp_.ic1_[s] = ic1_[s];
        hp_.ic2_[s] = ic2_[s];
    }
    kw_.z1_[0] = z1a_;
    kw_.z2_[0] = z2a_;
    kw_.z1_[1] = z1b_;
    kw_.z2_[1] = z2b_;
}

template <bool Highpass>
inline double WeighRun<Highpass>::weigh(const StereoFrame& tap) {
    // High-pass, two state-variable stages in singles.
    __m128 x = load_frame(tap);
    if constexpr (Highpass) {
        const __m128 two = _mm_set1_ps(2.0f);
        for (int s = 0; s < 2; ++s) {
            const __m128 v3 = _mm_sub_ps(x, ic2_[s]);
            const __m128 v1 = _mm_add_ps(_mm_mul_ps(a1_, ic1_[s]), _mm_mul_ps(a2_, v3));
            const __m128 v2 = _mm_add_ps(_mm_add_ps(ic2_[s], _mm_mul_ps(a2_, ic1_[s])), _mm_mul_ps(a3_, v3));
            ic1_[s] = _mm_sub_ps(_mm_mul_ps(two, v1), ic1_[s]);
            ic2_[s] = _mm_sub_ps(_mm_mul_ps(two, v2), ic2_[s]);
            x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m0_, x), _mm_mul_ps(m1_, v1)), _mm_mul_ps(m2_, v2));
        }
    }

    // K-weighting, two biquads in doubles.
    const __m128d u = _mm_cvtps_pd(x);
    const __m128d y = _mm_add_pd(_mm_mul_pd(c0_.b0, u), z1a_);
    z1a_ = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(c0_.b1, u), _mm_mul_pd(c0_.a1, y)), z2a_);
    z2a_ = _mm_sub_pd(_mm_mul_pd(c0_.b2, u), _mm_mul_pd(c0_.a2, y));
    const __m128d w = _mm_add_pd(_mm_mul_pd(c1_.b0, y), z1b_);
    z1b_ = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(c1_.b1, y), _mm_mul_pd(c1_.a1, w)), z2b_);
    z2b_ = _mm_sub_pd(_mm_mul_pd(c1_.b2, y), _mm_mul_pd(c1_.a2, w));

    // The weighted samples in single precision, squared in double, left + right.
    const __m128d rounded = _mm_cvtps_pd(_mm_cvtpd_ps(w));
    const __m128d squares = _mm_mul_pd(rounded, rounded);
    return _mm_cvtsd_f64(_mm_add_sd(squares, _mm_unpackhi_pd(squares, squares)));
}

#else

inline void MeasureHighpass::clear() {
    for (auto& s : ic1_) s[0] = s[1] = 0.0f;
    for (auto& s : ic2_) s[0] = s[1] = 0.0f;
}

inline StereoFrame MeasureHighpass::process(StereoFrame in) {
    if (pass_through_) return in;
    for (int ch = 0; ch < 2; ++ch) {
        float x = in[ch];
        for (int s = 0; s < 2; ++s) {
            float& ic1 = ic1_[s][ch];
            float& ic2 = ic2_[s][ch];
            const float v3 = x - ic2;
            const float v1 = a1_ * ic1 + a2_ * v3;
            const float v2 = ic2 + a2_ * ic1 + a3_ * v3;
            ic1 = 2.0f * v1 - ic1;
            ic2 = 2.0f * v2 - ic2;
            x = m0_ * x + m1_ * v1 + m2_ * v2;
        }
        in[ch] = x;
    }
    return in;
}

inline void KWeighting::clear() {
    for (int b = 0; b < 2; ++b) z1_[b][0] = z1_[b][1] = z2_[b][0] = z2_[b][1] = 0.0;
}

inline StereoFrame KWeighting::process(StereoFrame in) {
    const Coefficients* stages[2] = {&shelf_, &highpass_};
    for (int ch = 0; ch < 2; ++ch) {
        double x = static_cast<double>(in[ch]);
        for (int b = 0; b < 2; ++b) {
            const Coefficients& c = *stages[b];
            const double y = c.b0 * x + z1_[b][ch];
            z1_[b][ch] = c.b1 * x - c.a1 * y + z2_[b][ch];
            z2_[b][ch] = c.b2 * x - c.a2 * y;
            x = y;
        }
        in[ch] = static_cast<float>(x);
    }
    return in;
}

inline DcLevelRun::DcLevelRun(DcLevel& dc) : dc_(dc) {}
inline DcLevelRun::~DcLevelRun() = default;

inline void DcLevelRun::add(const StereoFrame& tap, StereoFrame& level_before) {
    level_before = dc_.level();
    dc_.add(tap);
}

template <bool Highpass>
inline WeighRun<Highpass>::WeighRun(MeasureHighpass& hp, KWeighting& kw) : hp_(hp), kw_(kw) {}

template <bool Highpass>
inline WeighRun<Highpass>::~WeighRun() = default;

template <bool Highpass>
inline double WeighRun<Highpass>::weigh(const StereoFrame& tap) {
    const StereoFrame w = kw_.process(hp_.process(tap));
    return static_cast<double>(w[0]) * static_cast<double>(w[0]) +
           static_cast<double>(w[1]) * static_cast<double>(w[1]);
}

#endif

inline void weigh_stretch(MeasureHighpass& highpass, KWeighting& k_weighting, const StereoFrame* tap, double* energy,
                          uint32_t n) {
    // One loop per high-pass mode, so the frames do not test it.
    const auto run = [&]<bool Highpass>() {
        WeighRun<Highpass> weigh(highpass, k_weighting);
        for (uint32_t i = 0; i < n; ++i) energy[i] = weigh.weigh(tap[i]);
    };
    if (highpass.passes_through()) run.template operator()<false>();
    else run.template operator()<true>();
}

} // namespace stavel
