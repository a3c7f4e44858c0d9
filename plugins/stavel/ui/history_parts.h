#pragma once
// The parts on the history plot: bars, gain lines, own targets, out marks and held-back arrows,
// the markers of runs of parts under the gate, and the part numbers under the slots with the
// newest marked. GUI thread; paints only.

#include <imgui.h>

#include "core/snapshot.h"
#include "history_card.h"

namespace stavel {

// Text size of the part numbers under the slots.
inline constexpr float slot_label_text_pt = 10.0f;
// Every part whose number is a multiple of this is numbered, and the newest.
inline constexpr uint32_t slot_label_every = 4;

void paint_parts(ImDrawList& painter, const HistoryGeometry& g, float target_lufs, const Snapshot& snapshot);
void paint_quiet_markers(ImDrawList& painter, const HistoryGeometry& g, const Snapshot& snapshot);
void paint_slot_labels(ImDrawList& painter, const HistoryGeometry& g, const Snapshot& snapshot);

} // namespace stavel
