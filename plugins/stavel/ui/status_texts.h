#pragma once
// The status card's value texts, formatted into fixed buffers (no allocation per frame).

#include <cstddef>

#include "core/settings.h"
#include "core/snapshot.h"

namespace stavel {

inline constexpr std::size_t status_text_capacity = 96;

// "1.8 · 0.6 dB", or false (and an empty text) when spread_in is not a finite number.
bool format_spread(const Snapshot& snapshot, char (&out)[status_text_capacity]);
// "+2.5 dB", "-1.0 dB", "+0.0 dB"; "0.0 dB" for a gain that rounds to zero from below.
void format_gain_now(float gain_db, char (&out)[status_text_capacity]);
// "-14.0 LUFS".
void format_target(float target_lufs, char (&out)[status_text_capacity]);
// "172 ms lookahead · parts at detected notes", "172 ms lookahead · grid at 128.0 BPM, host
// transport", ...: the lookahead from the snapshot, where parts come from from the settings.
void format_status_line(const Settings& settings, const Snapshot& snapshot, char (&out)[status_text_capacity]);

} // namespace stavel
