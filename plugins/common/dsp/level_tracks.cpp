/*
 * Turns each frame's band powers into four trailing mean levels in dB, keeping a running sum per
 * window so that the cost per frame does not grow with its length.
 */
#include "level_tracks.h"

#include <algorithm>

#include "level_db.h"

namespace dsp {

float LevelTracks::Trailing::add(int64_t frame, float p) {
    sum += double(p) - double(power[frame - window]);
    power[frame] = p;
    // Rounding can leave the running sum slightly under zero once loud frames have left the
    // window.
    return fast_db(float(std::max(sum, 0.0) / window));
}

void LevelTracks::size_for(uint64_t history) {
    const std::pair<Trailing*, int> bands[] = {
        {&pluck_, pluck_window_ms}, {&body_, body_window_ms}, {&whole_, whole_window_ms}, {&steady_, steady_window_ms}};
    for (auto [band, window] : bands) {
        band->window = window;
        // One slot more than the window, so the power leaving it is still there when the new frame
        // is added.
        band->power.size_for(uint64_t(window) + 1, 0.0f);
    }
    for (FrameRing<float>* ring : {&pluck_db_, &body_db_, &whole_db_, &steady_db_}) ring->size_for(history, silence_db);
    reset();
}

void LevelTracks::reset() {
    for (Trailing* band : {&pluck_, &body_, &whole_, &steady_}) {
        band->power.fill(0.0f);
        band->sum = 0.0;
    }
    for (FrameRing<float>* ring : {&pluck_db_, &body_db_, &whole_db_, &steady_db_}) ring->fill(silence_db);
    frames_ = 0;
}

void LevelTracks::add(const BandPowers& powers) {
    const int64_t k = frames_++;
    pluck_db_[k] = pluck_.add(k, powers.pluck);
    body_db_[k] = body_.add(k, powers.body);
    whole_db_[k] = whole_.add(k, powers.whole);
    steady_db_[k] = steady_.add(k, powers.whole);
}

} // namespace dsp
