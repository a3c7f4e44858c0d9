#pragma once
// Float samples to 16-bit with TPDF dither: the sum of two uniform random values of one step
// each (a triangle of +-1 step) is added before rounding, so the rounding error becomes a steady
// noise floor instead of distortion that follows the signal. A sample already on the 16-bit grid
// (digital silence, a 16-bit input passed through unchanged) is written as it is, so what needs
// no dither gets none. The noise comes from a fixed seed: the same input gives the same file.

#include <cstddef>
#include <cstdint>

namespace stavel::render {

class TpdfDither {
public:
    // Full scale is 32768 steps, as libsndfile reads 16-bit samples; beyond it, samples clip.
    void to_int16(const float* in, int16_t* out, std::size_t count);

private:
    float next_uniform(); // [0, 1)
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

} // namespace stavel::render
