#include "core/grid_clock.h"

#include <cmath>
#include <limits>

namespace stavel {

GridClock::GridClock(float sample_rate_hz, uint64_t span_frames, uint64_t latency_frames)
    : sample_rate_hz_(static_cast<double>(sample_rate_hz)),
      tap_lead_seconds_((static_cast<double>(latency_frames) - static_cast<double>(span_frames)) /
                        static_cast<double>(sample_rate_hz)),
      beats_per_frame_(tempo_bpm_ / 60.0 / sample_rate_hz_) {}

void GridClock::set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats) {
    if (has_tempo && std::isfinite(tempo_bpm) && tempo_bpm > 0.0) {
        tempo_bpm_ = tempo_bpm;
        beats_per_frame_ = tempo_bpm_ / 60.0 / sample_rate_hz_;
    }
    // The host's position is where the block's output is heard: delay-compensating hosts read the
    // track a latency ahead. Measured so in Ardour 7.3 (VST3) and qtractor 0.9.31 (CLAP); the
    // measurement tap carries input latency - span frames later in the song than the output.
    if (has_position && std::isfinite(position_beats)) {
        position_beats_ = position_beats + tap_lead_seconds_ * tempo_bpm_ / 60.0;
        host_transport_ = true;
    } else {
        host_transport_ = false;
    }
}

} // namespace stavel
