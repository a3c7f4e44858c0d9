#pragma once
// The spectral flux of the decimated signal, every 32 samples (5.3 ms at 6 kHz) over a Hann window
// of 256 (43 ms): per bin, the rise in dB above the loudest of the bin and its two neighbours over
// the 2..5 hops before (so the flicker of a low note's period and vibrato add nothing), averaged
// over the bins; levels floored 60 dB under a slow peak follower, so noise far under the music
// adds nothing. Allocates only in the constructor.

#include <cstdint>
#include <vector>

#include "real_fft.h"

namespace dsp {

class SpectralFlux {
public:
    static constexpr uint32_t window = 256, hop = 32;

    SpectralFlux();
    void reset();

    // One decimated sample; true when it completes a hop (then `flux()`).
    bool add(float x) {
        ring_[ring_pos_] = ring_[ring_pos_ + window] = x;
        ring_pos_ = ring_pos_ + 1 == window ? 0 : ring_pos_ + 1;
        if (++filled_ < hop) return false;
        filled_ = 0;
        analyse();
        return true;
    }
    float flux() const { return flux_; }

private:
    static constexpr uint32_t bins = window / 2 + 1, lag_first = 2, lag_last = 5;
    void analyse();

    RealFft fft_{window};
    std::vector<float> hann_, ring_, frame_, current_, reference_, history_;
    uint32_t ring_pos_ = 0, filled_ = 0, newest_ = 0;
    float loud_ = 0.0f, flux_ = 0.0f;
};

} // namespace dsp
