#pragma once
// Cuts, streamed: a re-pluck or ghost note at the key still ringing that a sampler plays by
// releasing the ringing note. The level holds within 4.5 dB for 30 ms, falls 8 dB within 60 ms to
// at most 30 dB under (and over the gate), and settles within 70 ms: 20 ms in which it falls no
// more than 1 dB and rises no more than 3 dB (a rise is a new attack). The note begins where the
// level has fallen 1 dB under the steady level. A synth replays the key instead: the old voice
// released as the new one fades in, the level dips under both; a fall that, instead of holding,
// rises 8 dB out of its lowest after at least 10 ms and within 60 ms of the fall's beginning, over
// the gate and at most 3 dB over the level before, is such a dip. Its note begins where the fall
// does, or where the level leaps out of the dip (8 dB within 3 ms of its lowest). No allocation.

#include <cstdint>

#include "frame_ring.h"
#include "sliding_extreme.h"

namespace dsp {

struct Cut {
    int64_t begin = 0;   // where the level begins to fall
    int64_t settled = 0; // where the new level holds
    bool dip = false;    // a synth's: fallen far under both notes for a moment
    int64_t voice = 0;   // where the new note begins
};

class CutFinder {
public:
    void reset() {
        next_ = 30;
        entered_before_ = entered_ahead_ = -1;
        high_before_.clear();
        low_before_.clear();
        low_ahead_.clear();
    }

    // Looks at every frame the levels up to `newest` decide; `found(Cut)` for each cut.
    template <class Found>
    void advance(const FrameRing<float>& level, int64_t newest, float gate, Found found) {
        while (next_ + ahead_frames <= newest) {
            slide_to(level, next_);
            Cut cut;
            if (steady_falls(level, gate) && cut_at(level, next_, gate, cut)) {
                found(cut);
                next_ = cut.settled;
            }
            ++next_;
        }
    }

    // Frames of level after a frame that deciding on it takes.
    static constexpr int ahead_frames = 140;

private:
    // The windows before and after frame k: the steady stretch and the fall.
    void slide_to(const FrameRing<float>& level, int64_t k);
    bool steady_falls(const FrameRing<float>& level, float gate) const;
    static bool cut_at(const FrameRing<float>& level, int64_t k, float gate, Cut& cut);
    int64_t next_ = 30, entered_before_ = -1, entered_ahead_ = -1; // the newest frame in the windows
    SlidingExtreme<true> high_before_;
    SlidingExtreme<false> low_before_, low_ahead_;
};

} // namespace dsp
