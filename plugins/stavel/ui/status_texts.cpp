/*
 * Formats the status card's numbers with snprintf and a shared one-decimal helper, straight into
 * the caller's array. The array's size is part of the parameter type, so sizeof(out) is its real
 * capacity, and snprintf cuts a longer text and still terminates it. No state is kept between
 * calls.
 */
#include "status_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/number_text.h"

namespace stavel {

bool format_spread(const Snapshot& snapshot, char (&out)[status_text_capacity]) {
    if (!std::isfinite(snapshot.spread_in)) {
        out[0] = '\0';
        return false;
    }
    std::snprintf(out, sizeof(out), "%.1f \xC2\xB7 %.1f dB", static_cast<double>(snapshot.spread_in),
                  static_cast<double>(snapshot.spread_out));
    return true;
}

void format_gain_now(float gain_db, char (&out)[status_text_capacity]) {
    const int length = ui::format_one_decimal(gain_db, out, sizeof(out), true);
    // The returned length is where the unit starts: "+2.5" gives 4, which leaves 92 of the 96
    // bytes for " dB".
    if (length > 0) std::snprintf(out + length, sizeof(out) - static_cast<std::size_t>(length), " dB");
}

void format_target(float target_lufs, char (&out)[status_text_capacity]) {
    const int length = ui::format_one_decimal(target_lufs, out, sizeof(out));
    if (length > 0) std::snprintf(out + length, sizeof(out) - static_cast<std::size_t>(length), " LUFS");
}

void format_status_line(const Settings& settings, const Snapshot& snapshot, char (&out)[status_text_capacity]) {
    // The divisor is raised to at least 1, so a rate of 0 cannot divide by zero. 8256 samples at
    // 48000 give 172 ms.
    const float lookahead_ms =
        static_cast<float>(snapshot.latency_samples) / std::max(snapshot.sample_rate, 1.0f) * 1000.0f;
    if (settings.segment == Segment::Grid) {
        std::snprintf(out, sizeof(out), "%.0f ms lookahead \xC2\xB7 grid at %.1f BPM, %s",
                      static_cast<double>(lookahead_ms), snapshot.tempo_bpm,
                      snapshot.host_transport ? "host transport" : "free running");
    } else {
        std::snprintf(out, sizeof(out), "%.0f ms lookahead \xC2\xB7 %s", static_cast<double>(lookahead_ms),
                      settings.source == Source::Midi ? "parts at MIDI notes" : "parts at detected notes");
    }
}

} // namespace stavel
