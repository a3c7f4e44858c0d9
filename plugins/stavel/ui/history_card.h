#pragma once
// The right card of the body row: the last 32 parts over the gate, each a bar up to its measured
// loudness (in) and a mark at its loudness after its gain (out), on a fixed −42..0 LUFS scale,
// with a line at the target, a short line at each older part's own target where that differs, a
// thin line from each bar's top to its mark (the gain given), a small arrow on the parts Range
// held back from the target, one thin marker for each run of parts under the gate between parts,
// a dashed line at the gate and a faint band of the output spread around the target; each part's
// number under its slot, the newest marked; a legend of the marks above, and beside the parts the
// momentary loudness of the input and the output on the same scale, which the target line
// crosses. Painted directly into a plot rectangle that grows with the window.

#include <imgui.h>

#include <cstddef>

#include "core/settings.h"
#include "core/snapshot.h"

namespace stavel {

// The plot's height in the smallest window; a taller window gives it more.
inline constexpr float history_plot_min_height_pt = 300.0f;
inline constexpr float history_floor_lufs = -42.0f;
inline constexpr const char* history_unit_text = "LUFS";

// The plot rectangle R, screen points.
struct PlotRect {
    ImVec2 min;
    ImVec2 max;
};

// Where things go inside the plot rectangle R.
struct HistoryGeometry {
    float x0 = 0.0f;        // plot left
    float x1 = 0.0f;        // right end of the part slots
    float top = 0.0f;       // plot top (0 LUFS)
    float y0 = 0.0f;        // plot bottom (−42 LUFS)
    float slot_w = 0.0f;    // width of one of the 32 part slots
    float meters_x0 = 0.0f; // the loudness meters' column, right of the slots
    float meters_x1 = 0.0f;

    // Height of a loudness on the plot; louder or quieter values stay at the edge.
    float y(float lufs) const;
    // Left edge of the slot of part k of n (oldest first); the newest is in the rightmost slot.
    float slot_x(uint64_t k, uint64_t n) const;
};

HistoryGeometry history_geometry(const PlotRect& plot_rect);

// Shown over the dimmed graph while the plug-in is bypassed.
inline constexpr const char* bypassed_text = "BYPASSED";
inline constexpr float bypassed_text_pt = 26.0f;

// What the graph says beside the parts.
struct HistoryLook {
    bool bypassed = false;     // dimmed under the BYPASSED label
    bool midi_missing = false; // the empty plot says no MIDI notes came rather than asking for the bass
    float gate_db = -48.0f;    // where the gate line goes
};

// The look for `settings`: parts at MIDI notes while the input plays and no part has come says
// that the notes are missing.
HistoryLook history_look(const Settings& settings, const Snapshot& snapshot);

inline constexpr const char* empty_plot_text = "No parts yet: play the bass through Stavel.";
inline constexpr const char* no_midi_plot_text = "No parts yet: no MIDI notes received on Note Input.";

// Paints the graph into `plot_rect` (clipped to it).
void paint_history(ImDrawList& painter, const PlotRect& plot_rect, float target_lufs, const Snapshot& snapshot,
                   HistoryLook look = {});

// Index (oldest first) of the part whose slot holds `x`, or −1 where there is none.
int history_part_at(const HistoryGeometry& g, float x, const Snapshot& snapshot);

// What the pointer at `x` is over: a part, or the marker of a run of parts under the gate (the
// run before part `index`; `index` == part_count for the run since the newest part).
struct HistoryHover {
    enum Kind { Nothing, Part, Quiet } kind = Nothing;
    int index = -1;
};
HistoryHover history_hover_at(const HistoryGeometry& g, float x, const Snapshot& snapshot);

// The run of parts under the gate that ends before part `index` (part_count: the one still going).
const QuietRun& quiet_run_before(const Snapshot& snapshot, uint64_t index);

// Loudness under which a run of parts under the gate is called silent rather than quiet.
inline constexpr float silence_lufs = -100.0f;

inline constexpr std::size_t details_text_capacity = 160;

// "part 12 / in -20.0 LUFS / out -14.0 LUFS / gain +6.0 dB / target -14.0 LUFS" on five lines,
// and "held back by Range" on a sixth where it was: what the tooltip over a part says.
void format_part_details(const PartRecord& part, char (&out)[details_text_capacity]);
// "silent · 3 parts" or "under the gate · 3 parts / the loudest -65.0 LUFS", and that they kept
// the gain: what the tooltip over a marker of parts under the gate says.
void format_quiet_details(const QuietRun& run, char (&out)[details_text_capacity]);

// The tooltip with `details` goes beside what `hover` is over, right of it (left where the window
// ends there), its top level with the plot's top, inside the window: it stays put while the
// pointer moves within one slot, so such movement draws nothing new. Call before BeginTooltip.
inline constexpr float details_gap_pt = 6.0f;
void place_details(const HistoryGeometry& g, const HistoryHover& hover, const Snapshot& snapshot, const char* details);

// The card with the graph, taking all the width left in the row, its plot `plot_height` tall
// (at least history_plot_min_height_pt); hovering a part shows its numbers.
void draw_history_card(const Settings& settings, const Snapshot& snapshot, float plot_height);

} // namespace stavel
