#pragma once
// The momentary loudness of the plug-in's input and output beside the parts history, as two
// bars on the plot's own LUFS scale, so the output's bar meets the target line when it sits at
// the target. GUI thread; paints only.

#include <imgui.h>

#include <cstddef>

#include "core/snapshot.h"
#include "history_card.h"

namespace stavel {

inline constexpr float meter_column_pt = 64.0f; // the column's width, right of the slots
inline constexpr float meter_text_pt = 10.0f;
inline constexpr const char* meters_caption = "MOMENTARY";
inline constexpr const char* meter_in_label = "IN";
inline constexpr const char* meter_out_label = "OUT";

// "-14.2", or "—" for silence (under momentary_floor_lufs).
void format_meter_value(float lufs, char (&out)[16]);

// The caption in the title row (R's top), the values above the bars, the bars between the plot's
// top and bottom lines and their labels under them.
void paint_loudness_meters(ImDrawList& painter, const HistoryGeometry& g, float rect_top, const Snapshot& snapshot);

} // namespace stavel
