#pragma once
// dB of a power, and the lowest level the note-start finder knows (-120 dB).

#include <cstdint>
#include <cstring>

namespace dsp {

inline constexpr float silence_db = -120.0f;
inline constexpr float tiny_power = 1e-12f;

// dB of a power to within 0.01 dB: log2 from the float's exponent and a cubic on its mantissa,
// cheap enough for every bin of every spectrum. Powers under `tiny_power` count as it.
inline float fast_db(float power) {
    if (!(power > tiny_power)) power = tiny_power;
    uint32_t bits;
    std::memcpy(&bits, &power, sizeof bits);
    const auto exponent = float(int((bits >> 23) & 0xFFu) - 127);
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m); // 1 <= m < 2
    const float log2_m = ((0.15824871f * m - 1.05187502f) * m + 3.04788415f) * m - 2.15427455f;
    return 3.01029996f * (exponent + log2_m);
}

} // namespace dsp
