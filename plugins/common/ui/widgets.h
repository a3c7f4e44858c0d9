#pragma once
// The editor's custom widgets and painting helpers. Free functions called every frame on the GUI
// thread inside an ImGui window; none keeps state between frames: values live with the caller and
// keyboard focus lives in ImGui (its navigation focus). Painting goes to the current window's
// draw list; nothing is allocated beyond ImGui's own buffers.

#include <imgui.h>

#include "ui/gradient_mesh.h"
#include "ui/knob_geometry.h"
#include "ui/palette.h"

namespace ui {

// What the user did to a widget in this frame. ImGui reports these through separate queries;
// the knob gathers them so a caller can act on one record (e.g. show help while hovered or
// focused).
struct Interaction {
    ImGuiID id = 0;
    ImVec2 min; // allocated rectangle, screen points
    ImVec2 max;
    bool hovered = false; // under the pointer
    bool focused = false; // has keyboard focus: the arrow keys step it
    bool active = false;  // held by the primary button
    bool dragged = false; // held and moved past ImGui's drag threshold
    bool clicked = false; // pressed and released on it without dragging
    bool double_clicked = false;
    bool changed = false; // the value changed in this frame
    bool wheeled = false; // the mouse wheel changed it in this frame
};

// Text sizes of the widgets, in points.
inline constexpr float caption_text_size_pt = 11.0f; // section labels, readout captions
inline constexpr float readout_value_text_size_pt = 13.0f;
inline constexpr float readout_gap_pt = 10.0f; // space after a readout

// The rotary control alone, allocated as a `size_pt` square at the layout cursor. `id` must be
// unique in the current ID scope. Dragging up raises the value (180 points sweep the range, Shift
// ten times finer); a double-click resets it to `default_value`; while focused, Up/Right and
// Down/Left step it by 1 (0.1 with Shift), Page Up/Down by ten such steps, and Home and End take
// it to the ends of the range. A value outside `range` is drawn at the nearer end and
// left as it is until the user changes it. `accent` colours the value arc and the focus ring.
// Ctrl+click also resets; each notch of the mouse wheel moves it by a step that suits the range
// (knob_wheel_step). A click gives it keyboard focus; Tab passes it by. `modulated`, when given,
// is where host modulation takes the value: a thinner arc runs from the value to it.
Interaction knob(const char* id, float& value, KnobRange range, float default_value, float size_pt, ImU32 accent,
                 const float* modulated = nullptr);

// The mouse wheel over the item `id` (already known to be hovered): whole notches move `value` by
// knob_wheel_value; true when it changed.
bool wheel_steps(ImGuiID id, float& value, KnobRange range);

// Label size under a knob of `size_pt`: 12 points, 14 above 100.
float knob_label_size_pt(float size_pt);

// The knob, its `label` below it and a numeric field below that (value_field.h: 0.1 units per
// point, one decimal, clamped to `range`, `unit` as suffix; a click types a value). The three are
// stacked as one group and each is centred in the available width, so the group centres itself
// in a table column. `label` is also the ID scope. While the knob is dragged its value shows
// beside the knob, clear of the field. Tab reaches the field (the knob counts as where its field
// is); a digit, '-' or '.' typed on the focused knob starts typing into the field. Returns the
// knob's interaction, as one control: hovered over any of the three, focused on the knob or the
// field, `changed` or `wheeled` by either.
Interaction labelled_knob(const char* label, float& value, KnobRange range, float default_value, const char* unit,
                          float size_pt, ImU32 accent, const float* modulated = nullptr);

// A small caption: `text` at 11 points in text_muted.
void section_label(const char* text);

// A caption at 11 points in text_muted, `value_text` at 13 points in `value_colour`, then 10
// points of space.
void readout(const char* caption, const char* value_text, ImU32 value_colour);

// Moves the layout cursor down by `pt` beyond the item spacing.
void vertical_space(float pt);

} // namespace ui
