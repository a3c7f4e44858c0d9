#include "real_fft.h"

#include <cmath>
#include <numbers>

namespace dsp {

RealFft::RealFft(uint32_t size) : size_(size), half_(size / 2) {
    cos_.resize(half_);
    sin_.resize(half_);
    for (uint32_t k = 0; k < half_; ++k) {
        const double angle = -2.0 * std::numbers::pi * k / size_;
        cos_[k] = float(std::cos(angle));
        sin_[k] = float(std::sin(angle));
    }
    // Stage with butterflies `span` apart uses e^{-2 pi i k / (2 span)}, k < span: at offset span - 1.
    for (uint32_t span = 1; span < half_; span *= 2)
        for (uint32_t k = 0; k < span; ++k) {
            stage_cos_.push_back(cos_[k * (half_ / span)]);
            stage_sin_.push_back(sin_[k * (half_ / span)]);
        }
    uint32_t bits = 0;
    while ((1u << bits) < half_) ++bits;
    reversed_.resize(half_);
    for (uint32_t i = 0; i < half_; ++i) {
        uint32_t r = 0;
        for (uint32_t b = 0; b < bits; ++b)
            if (i & (1u << b)) r |= 1u << (bits - 1 - b);
        reversed_[i] = r;
    }
    re_.resize(half_);
    im_.resize(half_);
}

// The real frame is packed as a complex one of half the length (even samples real, odd imaginary),
// transformed in place, then split into the spectrum of the real frame.
void RealFft::power_spectrum(const float* frame, float* power) {
    float* re = re_.data();
    float* im = im_.data();
    for (uint32_t i = 0; i < half_; ++i) {
        re[reversed_[i]] = frame[2 * i];
        im[reversed_[i]] = frame[2 * i + 1];
    }
    // The first stage's twiddle is 1: sums and differences only.
    for (uint32_t a = 0; a + 1 < half_; a += 2) {
        const float tr = re[a + 1], ti = im[a + 1];
        re[a + 1] = re[a] - tr;
        im[a + 1] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
    }
    for (uint32_t span = 2; span < half_; span *= 2) {
        const float* wc = &stage_cos_[span - 1];
        const float* ws = &stage_sin_[span - 1];
        for (uint32_t start = 0; start < half_; start += 2 * span)
            for (uint32_t k = 0; k < span; ++k) {
                const uint32_t a = start + k, b = a + span;
                const float tr = wc[k] * re[b] - ws[k] * im[b], ti = wc[k] * im[b] + ws[k] * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    power[0] = (re[0] + im[0]) * (re[0] + im[0]);
    power[half_] = (re[0] - im[0]) * (re[0] - im[0]);
    for (uint32_t k = 1; k < half_; ++k) {
        // even = (Z[k] + conj Z[n-k]) / 2, odd = -i (Z[k] - conj Z[n-k]) / 2, X[k] = even + w^k odd
        const float br = re[half_ - k], bi = -im[half_ - k];
        const float er = 0.5f * (re[k] + br), ei = 0.5f * (im[k] + bi);
        const float or_ = 0.5f * (im[k] - bi), oi = -0.5f * (re[k] - br);
        const float xr = er + cos_[k] * or_ - sin_[k] * oi, xi = ei + cos_[k] * oi + sin_[k] * or_;
        power[k] = xr * xr + xi * xi;
    }
}

} // namespace dsp
