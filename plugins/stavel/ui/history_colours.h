#pragma once
// The parts history's colours, shared by the graph, its legend and its meters. ImU32 is straight
// alpha: a premultiplied colour (c·a, a) is written as (c, a).

#include <imgui.h>

namespace stavel::history_colours {

inline constexpr ImU32 scale_line = IM_COL32(32, 35, 40, 255);
inline constexpr ImU32 bar_over_gate = IM_COL32(184, 191, 204, 115); // premultiplied (83, 86, 92, 115)
inline constexpr ImU32 target_line = IM_COL32(255, 1, 96, 128);      // accent at half opacity
inline constexpr ImU32 gain_line = IM_COL32(255, 1, 96, 90);         // from a bar's top to its mark
inline constexpr ImU32 spread_band = IM_COL32(255, 1, 96, 22);       // target ± the output spread
inline constexpr ImU32 own_target = IM_COL32(255, 1, 96, 170);       // a part's target, where it was another
inline constexpr ImU32 quiet_marker = IM_COL32(96, 101, 112, 255);   // a run of parts under the gate
inline constexpr ImU32 gate_line = IM_COL32(120, 126, 138, 200);     // dashed, at the gate
inline constexpr ImU32 held_back = IM_COL32(232, 233, 236, 255);     // Range stopped the part short
inline constexpr ImU32 newest_marker = IM_COL32(232, 233, 236, 255); // under the newest part
inline constexpr ImU32 meter_track = IM_COL32(22, 24, 28, 255);
inline constexpr ImU32 meter_in = IM_COL32(184, 191, 204, 150); // the input, like the bars
inline constexpr ImU32 meter_out = IM_COL32(255, 1, 96, 230);   // the output, like the marks

} // namespace stavel::history_colours
