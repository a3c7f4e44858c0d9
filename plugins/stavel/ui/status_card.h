#pragma once
// The left card of the body row: the spread of the last parts in and out, the gain the output
// carries now (large, over a centre-zero bar with the Range marked), the target, the LEARN
// button and the status line (lookahead and where parts come from).

#include "core/settings.h"
#include "core/snapshot.h"
#include "editor_state.h"

namespace stavel {

inline constexpr const char* learn_help_text =
    "Takes the loudness of the next part over the gate as the target. Press it just before the switch-up that "
    "sits right in the mix.";

// GAIN NOW's value, large: the live value of the card.
inline constexpr float gain_now_text_pt = 28.0f;

// Contents width limits of the status card, in points.
inline constexpr float status_min_width_pt = 250.0f;
inline constexpr float status_max_width_pt = 300.0f;

// `settings` is the frame's edited copy; writes state.hint and state.learn_requested. The card is
// at least `min_height` tall, so that it ends level with the card beside it.
void draw_status_card(const Settings& settings, EditorState& state, const Snapshot& snapshot, float min_height = 0.0f);

} // namespace stavel
