#pragma once
// Musical grid clock for grid parts: follows the host's song position while the host plays and
// runs free at the last valid tempo otherwise. The position is that of the measurement tap, one
// tracker span behind the input. Audio thread only; no allocation.

#include <cstdint>

#include "core/settings.h"

namespace stavel {

// floor(x) as a signed 64-bit integer, saturating at the ends; NaN gives 0.
int64_t floor_to_int64_saturating(double x);

class GridClock {
public:
    GridClock(float sample_rate_hz, uint64_t span_frames);

    // Once per block. A tempo counts only when finite and above 0; a finite position moves the
    // clock to the measurement tap's beat (position - span in beats) and marks host transport.
    void set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats);

    // Once per frame in both segment modes: true when the frame lies in another grid line than
    // the previous frame.
    bool advance(Grid grid) {
        const int64_t line = floor_to_int64_saturating(position_beats_ / beats_per_line(grid));
        position_beats_ += beats_per_frame_;
        const bool crossed = line != last_line_;
        last_line_ = line;
        return crossed;
    }

    double tempo_bpm() const { return tempo_bpm_; }
    double position_beats() const { return position_beats_; }
    bool host_transport() const { return host_transport_; }

private:
    double sample_rate_hz_;
    double span_seconds_;
    double tempo_bpm_ = 120.0;
    double beats_per_frame_;  // tempo_bpm_ / 60 / sample rate, kept in step with the tempo
    double position_beats_ = 0.0;
    int64_t last_line_ = 0;
    bool host_transport_ = false;
};

} // namespace stavel
