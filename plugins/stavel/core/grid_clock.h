#pragma once
// Musical grid clock for grid parts: follows the host's song position while the host plays and
// runs free at the last valid tempo otherwise. The position is that of the measurement tap, one
// tracker span behind the input. Audio thread only; no allocation.

#include <cstdint>
#include <limits>

#include "core/settings.h"

namespace stavel {

// floor(x) as a signed 64-bit integer, saturating at the ends; NaN gives 0.
inline int64_t floor_to_int64_saturating(double x) {
    constexpr double two_63 = 9223372036854775808.0;
    if (x >= two_63) return std::numeric_limits<int64_t>::max();
    if (x <= -two_63) return std::numeric_limits<int64_t>::min();
    if (!(x == x)) return 0; // NaN
    // Truncate, then step down for negative fractions: floor without a library call.
    int64_t t = static_cast<int64_t>(x);
    if (static_cast<double>(t) > x) --t;
    return t;
}

// Grid lines per beat. Beats per line are powers of two, so multiplying by this reciprocal
// gives exactly the quotient position / beats per line.
inline double lines_per_beat(Grid grid) { return 1.0 / beats_per_line(grid); }

class GridClock {
public:
    GridClock(float sample_rate_hz, uint64_t span_frames);

    // Once per block. A tempo counts only when finite and above 0; a finite position moves the
    // clock to the measurement tap's beat (position - span in beats) and marks host transport.
    void set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats);

    // Once per frame in both segment modes: true when the frame lies in another grid line than
    // the previous frame.
    bool advance() {
        const int64_t line = floor_to_int64_saturating(position_beats_ * lines_per_beat_);
        position_beats_ += beats_per_frame_;
        const bool crossed = line != last_line_;
        last_line_ = line;
        return crossed;
    }

    // `n` advance calls whose answers are not needed (parts from notes): only the position runs
    // frame by frame; the line is taken on the last frame, where it is kept for the next one.
    void advance_unheard(uint32_t n) {
        if (n == 0) return;
        double position = position_beats_;
        for (uint32_t i = 1; i < n; ++i) position += beats_per_frame_;
        last_line_ = floor_to_int64_saturating(position * lines_per_beat_);
        position_beats_ = position + beats_per_frame_;
    }

    // The grid division in force from the next frame on.
    void set_grid(Grid grid) { lines_per_beat_ = lines_per_beat(grid); }

    double tempo_bpm() const { return tempo_bpm_; }
    double position_beats() const { return position_beats_; }
    bool host_transport() const { return host_transport_; }

private:
    double sample_rate_hz_;
    double span_seconds_;
    double tempo_bpm_ = 120.0;
    double beats_per_frame_; // tempo_bpm_ / 60 / sample rate, kept in step with the tempo
    double position_beats_ = 0.0;
    double lines_per_beat_ = 1.0;
    int64_t last_line_ = 0;
    bool host_transport_ = false;
};

} // namespace stavel
