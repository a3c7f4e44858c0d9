#include "cut_finder.h"

#include <algorithm>

#include "note_tracks.h"

namespace dsp {

namespace {

constexpr int cut_steady_ms = 30; // the level holds within cut_steady_db for this long,
constexpr float cut_steady_db = 4.5f;
constexpr int cut_fall_ms = 60; // falls by cut_fall_db within this time,
constexpr float cut_fall_db = 8.0f;
constexpr float cut_most_db = 30.0f; // to a level at most this far under (no note's release into a rest)
constexpr int cut_settle_ms = 70;    // and settles within this time:
constexpr int cut_hold_ms = 20;      // falls no further than cut_hold_db over this long
constexpr float cut_hold_db = 1.0f;
constexpr float cut_rise_db = 3.0f; // and rises no more than this (that would be a new attack)
constexpr float cut_top_db = 1.0f;  // the note begins where the level has fallen this far
constexpr int dip_ms = 60;          // the level is back up within this long after the fall begins,
constexpr int dip_least_ms = 10;    // after staying down at least this long (a shorter one is a flicker),
constexpr float dip_rise_db = 8.0f; // risen this far over the lowest of the dip,
constexpr int dip_leap_ms = 3;      // a new voice leaping out of the dip does so within this long
constexpr float dip_over_db = 3.0f; // to no more than this over the level before (louder: an attack)

// Where the level, fallen from `steady` at `begin`, is back up out of a short dip; false if it
// does not come back so.
bool dip_end(const FrameRing<float>& level, int64_t begin, int64_t fallen, float steady, float gate, Cut& cut) {
    int64_t lowest = fallen;
    for (int64_t j = fallen; j <= begin + dip_ms; ++j) {
        if (level[j] < level[lowest]) lowest = j;
        if (level[j] < level[lowest] + dip_rise_db || level[j] < gate) continue;
        if (j - fallen < dip_least_ms) return false;
        for (int64_t h = j; h < j + cut_hold_ms; ++h)
            if (level[h] > steady + dip_over_db) return false;
        cut.settled = j + cut_hold_ms;
        cut.voice = level[lowest + dip_leap_ms] >= level[lowest] + dip_rise_db ? lowest + 1 : begin;
        cut.dip = true;
        return true;
    }
    return false;
}

} // namespace

void CutFinder::slide_to(const FrameRing<float>& level, int64_t k) {
    if (entered_before_ < k - cut_steady_ms - 1) { // moved on past a cut: the windows begin again
        high_before_.clear();
        low_before_.clear();
        entered_before_ = k - cut_steady_ms - 1;
    }
    for (int64_t j = entered_before_ + 1; j <= k; ++j) {
        high_before_.push(level, j);
        low_before_.push(level, j);
    }
    entered_before_ = k;
    if (entered_ahead_ < k - 1) {
        low_ahead_.clear();
        entered_ahead_ = k - 1;
    }
    for (int64_t j = entered_ahead_ + 1; j <= k + cut_fall_ms; ++j) low_ahead_.push(level, j);
    entered_ahead_ = k + cut_fall_ms;
    high_before_.drop_before(k - cut_steady_ms);
    low_before_.drop_before(k - cut_steady_ms);
    low_ahead_.drop_before(k);
}

// The steady level before (the lowest of its flicker) over the gate, holding, and falling ahead.
bool CutFinder::steady_falls(const FrameRing<float>& level, float gate) const {
    const float steady = low_before_.value(level);
    return steady >= gate + cut_fall_db && high_before_.value(level) - steady <= cut_steady_db &&
           low_ahead_.value(level) <= steady - cut_fall_db;
}

bool CutFinder::cut_at(const FrameRing<float>& level, int64_t k, float gate, Cut& cut) {
    const float steady = quietest(level, k - cut_steady_ms, k + 1);
    int64_t fallen = k;
    while (level[fallen] > steady - cut_fall_db) ++fallen;
    int64_t begin = fallen;
    while (begin > k && level[begin - 1] < steady - cut_top_db) --begin;
    int64_t settled = fallen;
    while (settled < k + cut_settle_ms &&
           quietest(level, settled, settled + cut_hold_ms + 1) < level[settled] - cut_hold_db)
        ++settled;
    bool holds = settled < k + cut_settle_ms && level[settled] >= std::max(gate, steady - cut_most_db);
    for (int64_t j = settled; holds && j <= settled + cut_hold_ms; ++j)
        holds = level[j] <= level[settled] + cut_rise_db;
    cut.begin = cut.voice = begin;
    cut.dip = false;
    cut.settled = settled + cut_hold_ms;
    return holds || dip_end(level, begin, fallen, steady, gate, cut);
}

} // namespace dsp
