#include "rise_finder.h"

#include <algorithm>

#include "note_tracks.h"

namespace dsp {

namespace {

constexpr int rise_history_ms = 30;    // the rise is measured from the highest level of this long before
constexpr int rise_settle_ms = 5;      // and must be complete within the band's window plus this
constexpr float rise_fraction = 0.25f; // the attack is recognised a quarter of the way up (in dB)
constexpr int backtrack_ms = 40;       // and followed back down while the level keeps falling

} // namespace

RiseFinder::RiseFinder(int window_ms, float rise_db, bool back_down)
    : window_(window_ms), ahead_(window_ms + rise_settle_ms), rise_db_(rise_db), back_down_(back_down) {}

int RiseFinder::delay() const { return ahead_ + (back_down_ ? backtrack_ms : 0); }

bool RiseFinder::rise_at(const FrameRing<float>& level, int64_t k, float least_db, FrameEvent& out) {
    // The highest, not the lowest, level before: a low note's upper band flickers with every
    // period, and a new note must rise above all of it. That is at least the level just before,
    // which rules out most frames without a look further back.
    const float high = loudest(level, k, k + ahead_ + 1);
    if (high - level[k - 1] < rise_db_ || high < least_db) {
        ++next_;
        return false;
    }
    const float before = loudest(level, k - rise_history_ms, k);
    const float rise = high - before;
    if (rise < rise_db_ || high < least_db) {
        ++next_;
        return false;
    }
    const float mark = before + rise_fraction * rise;
    int64_t j = k;
    while (j < k + ahead_ && level[j] < mark) ++j;
    const int64_t crossed = j;
    // Down the rise no further than its foot: the level before it (a low note's flicker has
    // valleys under that, which are no part of the new note).
    if (back_down_)
        while (j > crossed - backtrack_ms && level[j - 1] < level[j] && level[j - 1] > before) --j;
    out = {j, rise};
    next_ = std::max(crossed, k) + std::max(ahead_, rise_history_ms);
    return true;
}

} // namespace dsp
