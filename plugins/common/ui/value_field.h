#pragma once
// The numeric field under a knob: shows the value with one decimal and its unit, changes it by
// dragging sideways (0.1 unit a point, ten times finer with Shift) or with the mouse wheel (as the
// knob does) and takes a typed value after a single click, Enter or Tab. GUI thread only, inside an
// ImGui window.
//
// Typing is one edit: the value changes once, when Enter is pressed or focus leaves the field;
// Escape leaves it as it was. A comma counts as a decimal point ("6,5" is 6.5), whatever the
// host's locale.

#include <imgui.h>

#include <optional>
#include <string_view>

#include "ui/knob_geometry.h"
#include "ui/widgets.h"

namespace ui {

// Sideways drag speed of the field, in value units per point.
inline constexpr float field_speed_per_pt = 0.1f;

// The number a user typed: optional sign, digits with '.' or ',' as decimal point, surrounding
// spaces and an optional trailing `unit` (with or without its leading space). Nothing when the
// text is no such number.
std::optional<float> parse_typed_number(std::string_view text, std::string_view unit);

// The field, `width` points wide, at the cursor. `id` must be unique in the current ID scope.
// The result's `changed` says `value` changed in this frame (clamped to `range`).
Interaction value_field(const char* id, float& value, KnobRange range, const char* unit, float width);

} // namespace ui
