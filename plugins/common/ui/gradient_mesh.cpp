/*
 * Turns rectangles and discs with vertical colour gradients into vertex arrays, then appends those
 * to an ImGui draw list. The builders work out positions and blended colours on their own;
 * add_mesh alone touches the painter, shifting a mesh's zero-based indices to where its vertices
 * land. gradient_disc does both steps in one call.
 */
#include "ui/gradient_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {
namespace {

float channel(ImU32 colour, int shift) { return static_cast<float>((colour >> shift) & 0xFFu); }

// Works in float so a falling channel cannot wrap: 200 to 100 at t = 0.25 gives 175. The clamp
// comes before the cast because a t slightly outside 0..1 can overshoot, and a negative float has
// no defined unsigned value.
ImU32 blend_channel(ImU32 a, ImU32 b, int shift, float t) {
    const float from = channel(a, shift);
    const float mixed = std::round(from + (channel(b, shift) - from) * t); // halves away from zero
    return static_cast<ImU32>(std::clamp(mixed, 0.0f, 255.0f)) << shift;
}

} // namespace

ImU32 blend_opaque(ImU32 a, ImU32 b, float t) {
    return blend_channel(a, b, IM_COL32_R_SHIFT, t) | blend_channel(a, b, IM_COL32_G_SHIFT, t) |
           blend_channel(a, b, IM_COL32_B_SHIFT, t) | IM_COL32_A_MASK;
}

GradientQuad vertical_gradient(ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom) {
    GradientQuad quad;
    quad.positions = {ImVec2(min.x, min.y), ImVec2(max.x, min.y), ImVec2(max.x, max.y), ImVec2(min.x, max.y)};
    quad.colours = {top, top, bottom, bottom};
    quad.indices = {0, 1, 2, 0, 2, 3};
    return quad;
}

GradientDisc gradient_disc_mesh(ImVec2 centre, float radius, ImU32 top, ImU32 bottom) {
    GradientDisc disc;
    disc.positions[0] = centre;
    disc.colours[0] = blend_opaque(top, bottom, 0.5f);
    const float top_y = centre.y - radius;
    const float step_rad = 2.0f * std::numbers::pi_v<float> / static_cast<float>(gradient_disc_segments);
    // Runs one past the last segment, so the final rim vertex repeats the first and the index loop
    // needs no wrap-around.
    for (int k = 0; k <= gradient_disc_segments; ++k) {
        const float angle_rad = static_cast<float>(k) * step_rad;
        const ImVec2 rim(centre.x + radius * std::cos(angle_rad), centre.y + radius * std::sin(angle_rad));
        const auto vertex = static_cast<std::size_t>(k + 1);
        disc.positions[vertex] = rim;
        // A zero radius puts every vertex at the centre; shade it like the centre.
        const float t = radius > 0.0f ? (rim.y - top_y) / (2.0f * radius) : 0.5f;
        // Screen y grows downwards: with centre.y 50 and radius 10, the rim point at y = 60 gets t
        // = 1, the bottom colour.
        disc.colours[vertex] = blend_opaque(top, bottom, t);
    }
    // Vertex 0 is the centre, so the rim starts at 1. The last pass, k = 48, fills indices 141 to
    // 143 with vertices 0, 48 and 49.
    for (int k = 1; k <= gradient_disc_segments; ++k) {
        const auto triangle = static_cast<std::size_t>(k - 1) * 3;
        disc.indices[triangle] = 0;
        disc.indices[triangle + 1] = static_cast<ImDrawIdx>(k);
        disc.indices[triangle + 2] = static_cast<ImDrawIdx>(k + 1);
    }
    return disc;
}

void add_mesh(ImDrawList& painter, std::span<const ImVec2> positions, std::span<const ImU32> colours,
              std::span<const ImDrawIdx> indices) {
    IM_ASSERT(positions.size() == colours.size() && "one colour per vertex");
    // The writes below fill exactly the space reserved here, so both counts must match what is
    // written.
    painter.PrimReserve(static_cast<int>(indices.size()), static_cast<int>(positions.size()));
    // PrimReserve may start a new vertex offset; indices count from the first vertex written here.
    const unsigned int first = painter._VtxCurrentIdx;
    // If 100 vertices precede the mesh, its index 2 becomes 102. The base is read before any
    // vertex is written, since PrimWriteVtx advances the counter.
    for (ImDrawIdx index : indices) painter.PrimWriteIdx(static_cast<ImDrawIdx>(first + index));
    const ImVec2 white_texel = ImGui::GetFontTexUvWhitePixel(); // the painter draws with the current context's atlas
    for (std::size_t i = 0; i < positions.size(); ++i) painter.PrimWriteVtx(positions[i], white_texel, colours[i]);
}

void gradient_disc(ImDrawList* painter, ImVec2 centre, float radius, ImU32 top, ImU32 bottom) {
    add_mesh(*painter, gradient_disc_mesh(centre, radius, top, bottom));
}

} // namespace ui
