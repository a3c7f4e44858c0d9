#pragma once
// Rises of one level envelope, streamed: a rise of at least `rise_db` over the highest level of
// the 30 ms before, complete within the band's window plus 5 ms and reaching the band's least
// level, placed a quarter of the way up (in dB) and, for the short bands, back down the rise for
// up to 40 ms while it stays over the level before (a sampled or fingered note often opens with a
// quiet noise before its attack).
// One rise per rise: the frames after one are passed over. No allocation.

#include <cstdint>

#include "frame_ring.h"
#include "recent_events.h"

namespace dsp {

class RiseFinder {
public:
    RiseFinder(int window_ms, float rise_db, bool back_down);
    void reset() { next_ = 0; }

    // Looks at every frame whose rise the levels up to `newest` decide; each rise goes to `out`.
    template <std::size_t N>
    void advance(const FrameRing<float>& level, int64_t newest, float least_db, RecentEvents<N>& out) {
        while (next_ + ahead_ <= newest) {
            FrameEvent rise;
            if (rise_at(level, next_, least_db, rise)) out.insert(rise);
        }
    }

    // The most frames a rise lies before the newest frame when it is found.
    int delay() const;

private:
    // Looks at frame next_ and moves next_ on.
    bool rise_at(const FrameRing<float>& level, int64_t k, float least_db, FrameEvent& rise);

    int window_, ahead_;
    float rise_db_;
    bool back_down_;
    int64_t next_ = 0;
};

} // namespace dsp
