#pragma once
// The gain the output carries now, as a centre-zero bar: boost to the right of the centre line,
// cut to the left, on a fixed scale of the largest Range, with the Range in force marked by two
// ticks and the reach beyond them shaded off. GUI thread.

#include <cstddef>

namespace stavel {

inline constexpr float gain_meter_scale_db = 24.0f; // the largest Range
inline constexpr float gain_meter_bar_pt = 14.0f;
inline constexpr float gain_meter_text_pt = 10.0f;

// "-12" / "+12": the labels of the Range ticks.
void format_range_tick(float db, char (&out)[16]);

// The bar across `width` at the cursor, the tick labels under it; one layout item. `dimmed`:
// the gain is not heard (bypassed).
void gain_meter(float gain_db, float range_db, float width, bool dimmed);

} // namespace stavel
