/*
 * Rounds samples to 16-bit steps, drawing noise only for those between two steps; the generator's
 * state carries over between calls, so the noise depends on sample order.
 */
#include "tpdf_dither.h"

#include <algorithm>
#include <cmath>

namespace stavel::render {

// xorshift64*: fast, and plenty for noise that is only ever heard.
float TpdfDither::next_uniform() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return float((state_ * 0x2545F4914F6CDD1Dull) >> 40) * 0x1.0p-24f;
}

void TpdfDither::to_int16(const float* in, int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float steps = in[i] * 32768.0f;
        // A NaN would pass through clamp, and converting it to int16_t is undefined.
        if (std::isnan(steps)) {
            out[i] = 0;
            continue;
        }
        float value = std::nearbyint(steps);
        if (value != steps) {
            const float a = next_uniform(), b = next_uniform();
            value = std::nearbyint(steps + (a - b));
        }
        out[i] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
    }
}

} // namespace stavel::render
