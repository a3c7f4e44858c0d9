/*
 * Turns a knob's square into radii and arc points, and turns drags, wheel notches and key steps
 * into new values. Drawing goes from value to fraction to angle, and the arc functions share that
 * angle mapping with the pointer, so the two agree. The value functions keep no state: the caller
 * passes the current value in and stores the result. They rely on min being less than max.
 */
#include "ui/knob_geometry.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Insets are fixed in points while the track scales. At 72 points the track radius is 33.12, the
// body 26.12 and the cap about 19.33; at about 15 points and below the body radius is no longer
// positive.
KnobGeometry knob_geometry(ImVec2 top_left, float size_pt) {
    KnobGeometry g;
    g.centre = ImVec2(top_left.x + 0.5f * size_pt, top_left.y + 0.5f * size_pt);
    g.track_radius = 0.46f * size_pt;
    g.arc_radius = g.track_radius - 1.5f;
    g.body_radius = g.track_radius - 7.0f;
    g.cap_radius = 0.74f * g.body_radius;
    g.pointer_inner = 0.35f * g.cap_radius;
    g.pointer_outer = g.cap_radius - 2.0f;
    g.focus_radius = g.track_radius + 2.0f;
    return g;
}

float knob_fraction(float value, KnobRange range) {
    return std::clamp((value - range.min) / (range.max - range.min), 0.0f, 1.0f);
}

// Half the sweep gives 135° + 135° = 270°, which is straight up because y points down.
float knob_pointer_angle_rad(float fraction) { return knob_start_angle_rad + knob_sweep_rad * fraction; }

std::array<ImVec2, knob_arc_point_count> knob_arc_points(ImVec2 centre, float radius, float fraction) {
    return knob_arc_points_between(centre, radius, 0.0f, fraction);
}

std::array<ImVec2, knob_arc_point_count> knob_arc_points_between(ImVec2 centre, float radius, float from_fraction,
                                                                 float to_fraction) {
    std::array<ImVec2, knob_arc_point_count> points;
    const float start_rad = knob_pointer_angle_rad(from_fraction);
    const float span_rad = knob_sweep_rad * (to_fraction - from_fraction);
    for (int i = 0; i < knob_arc_point_count; ++i) {
        // Dividing by one less than the point count puts points on both ends of the arc. A smaller
        // `to_fraction` makes the span negative and runs the points backward.
        const float angle_rad =
            start_rad + span_rad * static_cast<float>(i) / static_cast<float>(knob_arc_point_count - 1);
        points[static_cast<std::size_t>(i)] =
            ImVec2(centre.x + radius * std::cos(angle_rad), centre.y + radius * std::sin(angle_rad));
    }
    return points;
}

float knob_dragged_value(float value, float delta_y_pt, KnobRange range, bool fine) {
    // The negative divisor makes upward travel raise the value: -45 points over a range of 24
    // gives -45 · 24 / -180 = +6, or 0.6 with `fine`.
    float change = delta_y_pt * (range.max - range.min) / -knob_drag_full_range_pt;
    if (fine) change *= knob_fine_factor;
    return std::clamp(value + change, range.min, range.max);
}

float knob_wheel_step(KnobRange range, bool fine) {
    constexpr double notches_over_range = 40.0;
    constexpr double finest_step = 0.1;
    const double most = (static_cast<double>(range.max) - static_cast<double>(range.min)) / notches_over_range;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    double step = decade;
    // Factors rise, so the last that fits wins. For a range of 280, `most` is 7 and the decade 1,
    // which gives 5. The small tolerance keeps a factor that equals `most` from being lost to
    // rounding.
    for (const double factor : {2.0, 5.0})
        if (factor * decade <= most * (1.0 + 1e-9)) step = factor * decade;
    // Ranges with a step of 0.5 would get 0.05 here and are raised to 0.1.
    if (fine) step = std::max(step * static_cast<double>(knob_fine_factor), finest_step);
    return static_cast<float>(std::max(step, finest_step));
}

float knob_wheel_value(float value, float notches, KnobRange range, bool fine) {
    const double step = knob_wheel_step(range, fine);
    constexpr double on_a_multiple = 1e-4; // of a step: float values a hair off a multiple count as on it
    double steps = static_cast<double>(value) / step;
    const int count = static_cast<int>(std::fabs(notches));
    // With step 5, a value of 7 is 1.4 steps: up goes to 2 steps, or 10, and down to 1 step, or 5.
    // Without the tolerance, a value a hair below a multiple would only move onto it, and the
    // notch would seem lost.
    for (int i = 0; i < count; ++i)
        steps = notches > 0.0f ? std::floor(steps + on_a_multiple) + 1.0 : std::ceil(steps - on_a_multiple) - 1.0;
    // Part notches are cut off, so 0.9 of a notch leaves the value exactly as it was, neither
    // rounded nor clamped.
    if (count == 0) return value;
    // Rounded to the tenth so multiples of 0.1 come out as the float nearest that number.
    const double landed = std::round(steps * step * 10.0) / 10.0;
    return std::clamp(static_cast<float>(landed), range.min, range.max);
}

float knob_stepped_value(float value, bool up, bool down, KnobRange range, bool fine, float steps) {
    const float step = (fine ? knob_fine_key_step : knob_key_step) * steps;
    // Each direction clamps before the next applies, so both keys at once need not cancel out:
    // with a maximum of 24 and step 1, 23.5 goes to 24 and then 23.
    if (up) value = std::min(value + step, range.max);
    if (down) value = std::max(value - step, range.min);
    return value;
}

} // namespace ui
