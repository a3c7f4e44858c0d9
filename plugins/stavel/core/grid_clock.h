#pragma once
// Musical grid clock for grid parts: follows the host's song position while the host plays and
// runs free at the last valid tempo otherwise. The position is that of the measurement tap, one
// tracker span behind the input; the host's song position is that of the output, a latency behind
// the input. Audio thread only; no allocation.

#include <algorithm>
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
    // `span_frames`: the measurement tap's delay; `latency_frames`: the output's, the latency the
    // host compensates.
    GridClock(float sample_rate_hz, uint64_t span_frames, uint64_t latency_frames);

    // Once per block. A tempo counts only when finite and above 0; a finite position, the song
    // position of the block's output, moves the clock to the measurement tap's beat (position +
    // (latency - span) in beats) and marks host transport.
    void set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats);

    // The clock runs once per frame in both segment modes, in two steps so that the position's
    // recursion can run in a loop of the caller's beside others: `Positions` gives each frame's
    // position, then `cross_lines` tells on which frames the grid line changed (parts from the
    // grid), or `keep_line` keeps the last frame's line (parts from notes).
    class Positions {
    public:
        explicit Positions(GridClock& clock)
            : clock_(clock), position_(clock.position_beats_), step_(clock.beats_per_frame_) {}
        ~Positions() { clock_.position_beats_ = position_; }
        Positions(const Positions&) = delete;
        Positions& operator=(const Positions&) = delete;

        // The position of the next frame, then one frame's step.
        double next() {
            const double at = position_;
            position_ += step_;
            return at;
        }

    private:
        GridClock& clock_;
        double position_, step_;
    };

    // crossed[i]: frame i lies in another grid line than the frame before it. Within a run the
    // positions never fall (the step is not negative) and neither do their lines: when the first and last
    // frames share a line, so do all between, and the frames need no floor of their own.
    void cross_lines(const double* position, uint32_t n, bool* crossed) {
        const int64_t first = floor_to_int64_saturating(position[0] * lines_per_beat_);
        const int64_t last_of_run = floor_to_int64_saturating(position[n - 1] * lines_per_beat_);
        if (first == last_of_run) {
            crossed[0] = first != last_line_;
            std::fill(crossed + 1, crossed + n, false);
            last_line_ = first;
            return;
        }
        int64_t last = last_line_;
        for (uint32_t i = 0; i < n; ++i) {
            const int64_t line = floor_to_int64_saturating(position[i] * lines_per_beat_);
            crossed[i] = line != last;
            last = line;
        }
        last_line_ = last;
    }

    // The line of the last frame of a run whose crossings are not needed.
    void keep_line(double last_position) { last_line_ = floor_to_int64_saturating(last_position * lines_per_beat_); }

    // The grid division in force from the next frame on.
    void set_grid(Grid grid) { lines_per_beat_ = lines_per_beat(grid); }

    double tempo_bpm() const { return tempo_bpm_; }
    double position_beats() const { return position_beats_; }
    bool host_transport() const { return host_transport_; }

private:
    double sample_rate_hz_;
    double tap_lead_seconds_; // how far the measurement tap runs ahead of the output
    double tempo_bpm_ = 120.0;
    double beats_per_frame_; // tempo_bpm_ / 60 / sample rate, kept in step with the tempo
    double position_beats_ = 0.0;
    double lines_per_beat_ = 1.0;
    int64_t last_line_ = 0;
    bool host_transport_ = false;
};

} // namespace stavel
