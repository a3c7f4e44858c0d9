/*
 * Turns the host's tempo and song position into the clock's per-frame step and delayed beat
 * position.
 */
#include "core/grid_clock.h"

#include <cmath>
#include <limits>

namespace stavel {

// tempo_bpm_ must stay declared before beats_per_frame_, whose initialiser reads its default.
GridClock::GridClock(float sample_rate_hz, uint64_t span_frames)
    : sample_rate_hz_(static_cast<double>(sample_rate_hz)),
      span_seconds_(static_cast<double>(span_frames) / static_cast<double>(sample_rate_hz)),
      beats_per_frame_(tempo_bpm_ / 60.0 / sample_rate_hz_) {}

void GridClock::set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats) {
    if (has_tempo && std::isfinite(tempo_bpm) && tempo_bpm > 0.0) {
        tempo_bpm_ = tempo_bpm;
        beats_per_frame_ = tempo_bpm_ / 60.0 / sample_rate_hz_;
    }
    if (has_position && std::isfinite(position_beats)) {
        // Needs the tempo stored above: at 120 BPM a 0.1 s span subtracts 0.2 beats.
        position_beats_ = position_beats - span_seconds_ * tempo_bpm_ / 60.0;
        host_transport_ = true;
    } else {
        // position_beats_ stays as it was, so the clock runs on from there.
        host_transport_ = false;
    }
}

} // namespace stavel
