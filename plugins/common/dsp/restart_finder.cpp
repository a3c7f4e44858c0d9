#include "restart_finder.h"

#include <cmath>

namespace dsp {

namespace {

constexpr float restart_steady = 0.06f;      // change over a period, relative to the energy: a ringing note
constexpr int restart_steady_ms = 20;        // held for this long before
constexpr float restart_break = 0.12f;       // a fresh vibration
constexpr int restart_rise_ms = 12;          // reached within this time
constexpr int restart_holds_ms = 40;         // the level over this long after
constexpr float restart_fade_db = 6.0f;      // comes back to within this of the level at the restart
constexpr int restart_repeats_ms = 60;       // within this long it repeats itself again:
constexpr float restart_again = 0.06f;       // changes no more than this over a period,
constexpr float restart_same_period = 0.03f; // at the period before (within this fraction) or an octave away

} // namespace

bool RestartFinder::restart_at(const NoteTracks& tracks, const FrameRing<float>& change,
                               const FrameRing<uint16_t>& period, int64_t k, int64_t& begin) {
    const FrameRing<float>& whole = tracks.levels.whole();
    if (k < restart_steady_ms + restart_rise_ms || change[k] < restart_break || whole[k] < tracks.gate) return false;
    // Steady over the same period before: a pitch estimate jumping to another period is no restart.
    for (int64_t j = k - restart_rise_ms - restart_steady_ms; j < k - restart_rise_ms; ++j)
        if (change[j] < 0.0f || change[j] > restart_steady || period[j] != period[k]) return false;
    begin = k - restart_rise_ms;
    while (change[begin] <= restart_steady) ++begin;
    // A new vibration brings energy; a note dying away into its release changes too, but fades.
    if (loudest(whole, begin + restart_holds_ms / 4, begin + restart_holds_ms + 1) < whole[begin] - restart_fade_db)
        return false;
    const auto same_period = [&](int64_t j) {
        const float ratio = float(period[j]) / float(period[k]);
        for (const float octave : {1.0f, 0.5f, 2.0f})
            if (std::fabs(ratio - octave) <= restart_same_period * octave) return true;
        return false;
    };
    for (int64_t j = k + 1; j <= begin + restart_repeats_ms; ++j)
        if (change[j] >= 0.0f && change[j] < restart_again && same_period(j)) return true;
    return false;
}

} // namespace dsp
