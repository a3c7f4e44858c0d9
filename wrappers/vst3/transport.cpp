/*
 * Builds a CLAP transport from a VST 3 context field by field, setting a validity flag only once
 * the value has passed its range check. Positions become fixed-point integers on the way.
 * advance_transport then moves such a transport forward in place, relying on the flags and the
 * tempo that transport_from left in it.
 */
#include "transport.h"

#include <cmath>

namespace stavel_vst3 {

using namespace vst3;

namespace {

// Song positions beyond a billion beats or seconds are no song's: treated as absent.
constexpr double largest_position = 1e9;

// The bound also keeps fixed_point within int64: with CLAP's factor of 2^31, 1e9 becomes about
// 2.1e18, below the limit of about 9.2e18.
bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= largest_position; }

int64_t fixed_point(double v, int64_t factor) { return int64_t(std::llround(v * double(factor))); }

bool has(const ProcessContext& c, uint32 flag) { return (c.state & flag) != 0; }

} // namespace

clap::TransportEvent transport_from(const ProcessContext& c, double setup_rate) {
    clap::TransportEvent t{};
    t.header = {sizeof(t), 0, clap::core_event_space, clap::event_transport, 0};
    if (has(c, ProcessContext::kPlaying)) t.flags |= clap::transport_is_playing;
    if (has(c, ProcessContext::kRecording)) t.flags |= clap::transport_is_recording;
    if (has(c, ProcessContext::kCycleActive)) t.flags |= clap::transport_is_loop_active;

    const double rate = std::isfinite(c.sampleRate) && c.sampleRate > 0.0 ? c.sampleRate : setup_rate;
    // A zero setup rate makes this infinite or NaN, which usable() rejects, so the seconds
    // timeline is then left out.
    const double seconds = double(c.projectTimeSamples) / rate;
    if (usable(seconds)) {
        t.flags |= clap::transport_has_seconds_timeline;
        t.song_pos_seconds = fixed_point(seconds, clap::sectime_factor);
    }
    if (has(c, ProcessContext::kProjectTimeMusicValid) && usable(c.projectTimeMusic)) {
        t.flags |= clap::transport_has_beats_timeline;
        t.song_pos_beats = fixed_point(c.projectTimeMusic, clap::beattime_factor);
    }
    // Without a valid host tempo the flag stays clear, but 120 is still what advance_transport
    // uses to move the beats.
    t.tempo = 120.0;
    if (has(c, ProcessContext::kTempoValid) && std::isfinite(c.tempo) && c.tempo > 0.0 && c.tempo < 1e5) {
        t.flags |= clap::transport_has_tempo;
        t.tempo = c.tempo;
    }
    if (has(c, ProcessContext::kCycleValid) && usable(c.cycleStartMusic) && usable(c.cycleEndMusic)) {
        t.loop_start_beats = fixed_point(c.cycleStartMusic, clap::beattime_factor);
        t.loop_end_beats = fixed_point(c.cycleEndMusic, clap::beattime_factor);
    }
    t.tsig_num = 4;
    t.tsig_denom = 4;
    // Both halves must fit uint16_t for the casts to keep their value; if either fails, the
    // signature stays 4/4 with its flag clear.
    if (has(c, ProcessContext::kTimeSigValid) && c.timeSigNumerator > 0 && c.timeSigNumerator < 65536 &&
        c.timeSigDenominator > 0 && c.timeSigDenominator < 65536) {
        t.flags |= clap::transport_has_time_signature;
        t.tsig_num = uint16_t(c.timeSigNumerator);
        t.tsig_denom = uint16_t(c.timeSigDenominator);
    }
    if (has(c, ProcessContext::kBarPositionValid) && usable(c.barPositionMusic))
        t.bar_start = fixed_point(c.barPositionMusic, clap::beattime_factor);
    return t;
}

void advance_transport(clap::TransportEvent& t, uint32_t frames, double sample_rate) {
    // A stopped transport keeps its position. The negated comparison also turns away a NaN rate.
    if (frames == 0 || !(t.flags & clap::transport_is_playing) || !(sample_rate > 0.0)) return;
    const double seconds = double(frames) / sample_rate;
    if (t.flags & clap::transport_has_seconds_timeline)
        t.song_pos_seconds += fixed_point(seconds, clap::sectime_factor);
    // Beats are seconds times tempo over 60: 480 frames at 48000 Hz and 120 bpm add 0.01 * 120 /
    // 60 = 0.02 beats.
    if (t.flags & clap::transport_has_beats_timeline)
        t.song_pos_beats += fixed_point(seconds * t.tempo / 60.0, clap::beattime_factor);
}

} // namespace stavel_vst3
