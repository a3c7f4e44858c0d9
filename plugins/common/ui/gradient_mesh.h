#pragma once
// Vertex-coloured meshes for the backdrop, the cards and the knob body. Building a mesh is a pure
// function of its arguments (no ImGui context needed); add_mesh then appends it to a painter using
// the atlas's white texel, so it draws with vertex colours only. No heap allocation beyond the
// painter's own buffers.

#include <imgui.h>

#include <array>
#include <cstddef>
#include <span>

namespace ui {

template <std::size_t VertexCount, std::size_t IndexCount>
struct ColourMesh {
    std::array<ImVec2, VertexCount> positions{};
    std::array<ImU32, VertexCount> colours{};
    std::array<ImDrawIdx, IndexCount> indices{}; // triangles, into positions / colours
};

// Four vertices: top-left, top-right (top colour), bottom-right, bottom-left (bottom colour);
// triangles (0, 1, 2) and (0, 2, 3).
using GradientQuad = ColourMesh<4, 6>;

// Triangle fan: the centre, then 49 rim vertices at k · 2π / 48 (the last closes the circle);
// triangles (centre, rim k − 1, rim k) for k = 1 … 48.
inline constexpr int gradient_disc_segments = 48;
using GradientDisc = ColourMesh<gradient_disc_segments + 2, gradient_disc_segments * 3>;

// Channel-wise a + (b − a) · t, rounded to nearest (halves away from zero) and clamped to 0..255;
// alpha is 255.
ImU32 blend_opaque(ImU32 a, ImU32 b, float t);

// A rectangle shaded from `top` at its top edge to `bottom` at its bottom edge.
GradientQuad vertical_gradient(ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom);

// An opaque disc shaded from `top` at its highest point to `bottom` at its lowest; the centre
// takes the midpoint of the two.
GradientDisc gradient_disc_mesh(ImVec2 centre, float radius, ImU32 top, ImU32 bottom);

// Appends triangles over the given vertices to `painter`, textured with the atlas's white texel.
void add_mesh(ImDrawList& painter, std::span<const ImVec2> positions, std::span<const ImU32> colours,
              std::span<const ImDrawIdx> indices);

template <std::size_t VertexCount, std::size_t IndexCount>
void add_mesh(ImDrawList& painter, const ColourMesh<VertexCount, IndexCount>& mesh) {
    static_assert(VertexCount < 65536, "indices must fit ImDrawIdx");
    add_mesh(painter, mesh.positions, mesh.colours, mesh.indices);
}

// Paints gradient_disc_mesh(centre, radius, top, bottom) on `painter`.
void gradient_disc(ImDrawList* painter, ImVec2 centre, float radius, ImU32 top, ImU32 bottom);

} // namespace ui
