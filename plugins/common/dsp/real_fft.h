#pragma once
// A small radix-2 FFT of real frames: the power of each bin of a power-of-two frame. Tables are
// made when sized (allocates); the transform itself allocates nothing.

#include <cstdint>
#include <vector>

namespace dsp {

class RealFft {
public:
    // `size`: a power of two, at least 4.
    explicit RealFft(uint32_t size = 4);

    uint32_t size() const { return size_; }
    uint32_t bins() const { return size_ / 2 + 1; }

    // power[b] = |X[b]|^2 for b < bins(), from `size()` real samples.
    void power_spectrum(const float* frame, float* power);

private:
    uint32_t size_, half_;
    std::vector<float> cos_, sin_;             // e^{-2 pi i k / size} for k < size / 2
    std::vector<float> stage_cos_, stage_sin_; // the same, laid out stage by stage for the butterflies
    std::vector<uint32_t> reversed_;           // bit reversal of the half-size transform
    std::vector<float> re_, im_;
};

} // namespace dsp
