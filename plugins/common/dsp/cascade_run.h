#pragma once
// Two biquad sections with the same coefficients in cascade, run over consecutive samples with
// their states in registers. With SSE2 both sections share one register: the second section
// runs one sample behind the first (lane 0 takes sample i through the first section while lane 1
// takes the first section's output of sample i - 1 through the second), so one set of vector
// operations advances both. Each lane computes exactly what Biquad::process computes, in the same
// order, so the output is the scalar cascade's to the bit. Header-only; no allocation.
//
// Use: start(x[0]), then step(x[i]) for i = 1..n-1, each returning the output of sample i - 1,
// then finish() for the output of sample n - 1. The states are stored back when the run ends.
//
// `SerialCascadeRun` takes the same calls with the sections one after the other in scalar
// registers. Alone in a loop it is the quicker (the shared register adds a shuffle and a run's
// first and last samples to each run); beside other recursions, whose operations compete for
// the same units, the shared register is (it halves the sections' operations).

#include "dsp/biquad.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define DSP_CASCADE_SSE2 1
#else
#define DSP_CASCADE_SSE2 0
#endif

namespace dsp {

class SerialCascadeRun {
public:
    SerialCascadeRun(Biquad& first, Biquad& second) : first_(first), second_(second), a_(first), b_(second) {}
    ~SerialCascadeRun() {
        first_ = a_;
        second_ = b_;
    }
    SerialCascadeRun(const SerialCascadeRun&) = delete;
    SerialCascadeRun& operator=(const SerialCascadeRun&) = delete;

    void start(float x) { pending_ = a_.process(x); }
    float step(float x) {
        const float y = b_.process(pending_);
        pending_ = a_.process(x);
        return y;
    }
    float finish() { return b_.process(pending_); }

private:
    Biquad& first_;
    Biquad& second_;
    Biquad a_, b_;
    float pending_ = 0.0f;
};

#if DSP_CASCADE_SSE2

class CascadeRun {
public:
    // `first` and `second` must hold the same coefficients.
    CascadeRun(Biquad& first, Biquad& second);
    ~CascadeRun();
    CascadeRun(const CascadeRun&) = delete;
    CascadeRun& operator=(const CascadeRun&) = delete;

    void start(float x);
    float step(float x);
    float finish();

private:
    Biquad& first_;
    Biquad& second_;
    // One advance of both lanes on the inputs `x`. Lanes 2 and 3 carry a filter of their own
    // that nothing reads (a third section on the second's output), so that forming the inputs
    // needs no extra operation on the recursion's path.
    __m128 advance(__m128 x, __m128& s1, __m128& s2) const {
        const __m128 y = _mm_add_ps(_mm_mul_ps(b0_, x), s1_);
        s1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(b1_, x), s2_), _mm_mul_ps(a1_, y));
        s2 = _mm_sub_ps(_mm_mul_ps(b2_, x), _mm_mul_ps(a2_, y));
        return y;
    }
    // [x, lane 0 of y, 0, lane 1 of y]: this sample for the first section, the first section's
    // last output for the second.
    static __m128 inputs(__m128 x, __m128 y) { return _mm_unpacklo_ps(x, y); }
    static float lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }

    __m128 b0_, b1_, b2_, a1_, a2_;
    __m128 s1_, s2_; // lane 0: first section, lane 1: second section
    __m128 y_;       // lane 0: the first section's output waiting for the second
};

inline CascadeRun::CascadeRun(Biquad& first, Biquad& second)
    : first_(first), second_(second), b0_(_mm_set1_ps(first.c.b0)), b1_(_mm_set1_ps(first.c.b1)),
      b2_(_mm_set1_ps(first.c.b2)), a1_(_mm_set1_ps(first.c.a1)), a2_(_mm_set1_ps(first.c.a2)),
      s1_(_mm_setr_ps(first.s1, second.s1, 0.0f, 0.0f)), s2_(_mm_setr_ps(first.s2, second.s2, 0.0f, 0.0f)),
      y_(_mm_setzero_ps()) {}

inline CascadeRun::~CascadeRun() {
    first_.s1 = _mm_cvtss_f32(s1_);
    first_.s2 = _mm_cvtss_f32(s2_);
    second_.s1 = lane1(s1_);
    second_.s2 = lane1(s2_);
}

inline void CascadeRun::start(float x) {
    // The first section alone: the second keeps its states (lane 1 of the old ones).
    __m128 s1, s2;
    y_ = advance(_mm_set_ss(x), s1, s2);
    s1_ = _mm_move_ss(s1_, s1);
    s2_ = _mm_move_ss(s2_, s2);
}

inline float CascadeRun::step(float x) {
    y_ = advance(inputs(_mm_set_ss(x), y_), s1_, s2_);
    return lane1(y_);
}

inline float CascadeRun::finish() {
    // The second section alone: the first keeps its states (lane 0 of the old ones).
    __m128 s1, s2;
    const __m128 y = advance(inputs(_mm_setzero_ps(), y_), s1, s2);
    s1_ = _mm_move_ss(s1, s1_);
    s2_ = _mm_move_ss(s2, s2_);
    return lane1(y);
}

#else

using CascadeRun = SerialCascadeRun;

#endif

} // namespace dsp
