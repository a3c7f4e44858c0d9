#pragma once
// The knob's geometry and value rules as pure functions of their inputs, so they can be checked
// without an ImGui frame. Angles are in radians from the +x axis with y pointing down, so growing
// angles turn clockwise on screen. Lengths are in points.

#include <imgui.h>

#include <array>
#include <numbers>

namespace ui {

// Value limits of a knob; min < max.
struct KnobRange {
    float min = 0.0f;
    float max = 1.0f;
};

inline constexpr float knob_start_angle_rad = 0.75f * std::numbers::pi_v<float>; // 135°: lower left
inline constexpr float knob_sweep_rad = 1.5f * std::numbers::pi_v<float>;        // 270°, clockwise
// 32 equal steps: on the 72-point knob a step's chord strays under 0.1 point from the circle,
// and each step is six triangles of a thick anti-aliased line, which a software renderer feels.
inline constexpr int knob_arc_point_count = 33;
// Vertical pointer travel that sweeps the whole range; Shift makes it ten times longer.
inline constexpr float knob_drag_full_range_pt = 180.0f;
inline constexpr float knob_fine_factor = 0.1f;
// Keyboard step in the value's own units, whatever the range.
inline constexpr float knob_key_step = 1.0f;
inline constexpr float knob_fine_key_step = 0.1f;
// Page Up and Page Down move ten keyboard steps.
inline constexpr float knob_page_steps = 10.0f;

struct KnobGeometry {
    ImVec2 centre;
    float track_radius = 0.0f;  // R
    float arc_radius = 0.0f;    // R − 1.5: where the track and value arcs are stroked
    float body_radius = 0.0f;   // R − 7
    float cap_radius = 0.0f;    // 0.74 · body
    float pointer_inner = 0.0f; // 0.35 · cap
    float pointer_outer = 0.0f; // cap − 2
    float focus_radius = 0.0f;  // R + 2
};

// Geometry of a knob occupying the square of side `size_pt` at `top_left`.
KnobGeometry knob_geometry(ImVec2 top_left, float size_pt);

// Where `value` sits on the sweep, 0 at min and 1 at max; values outside the range sit at the
// nearer end.
float knob_fraction(float value, KnobRange range);

// Direction of the pointer at `fraction` of the sweep.
float knob_pointer_angle_rad(float fraction);

// Open polyline of the arc from the start of the sweep over `fraction` of it.
std::array<ImVec2, knob_arc_point_count> knob_arc_points(ImVec2 centre, float radius, float fraction);

// Open polyline of the arc between two fractions of the sweep (either order).
std::array<ImVec2, knob_arc_point_count> knob_arc_points_between(ImVec2 centre, float radius, float from_fraction,
                                                                 float to_fraction);

// Value after the pointer moved `delta_y_pt` (positive downward) while dragging; clamped to range.
float knob_dragged_value(float value, float delta_y_pt, KnobRange range, bool fine);

// What one notch of the mouse wheel moves: the largest of 1, 2 or 5 times a power of ten that is at
// most a 40th of the range (Target's 40 LUFS: 1, Measure from's 280 Hz: 5, Output's 24 dB: 0.5), a
// tenth of that with `fine` but never below the 0.1 the fields show.
float knob_wheel_step(KnobRange range, bool fine);

// Value after `notches` wheel notches (positive: up), each to the next multiple of the wheel step
// in its direction, so values land on round numbers; clamped to the range.
float knob_wheel_value(float value, float notches, KnobRange range, bool fine);

// Value after the arrow keys of one frame: `up` (Up or Right) then `down` (Down or Left). `steps`
// keyboard steps each (Page Up and Page Down move knob_page_steps).
float knob_stepped_value(float value, bool up, bool down, KnobRange range, bool fine, float steps = 1.0f);

} // namespace ui
