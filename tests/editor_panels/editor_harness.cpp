#include "editor_harness.h"

namespace editor_panels_test {

std::ostream& operator<<(std::ostream& out, const Call& call) {
    const char* names[] = {"begin", "set", "end"};
    out << names[static_cast<int>(call.step)] << '(' << call.param;
    if (call.step == Step::Set) out << ", " << call.normalized;
    return out << ") in frame " << call.frame;
}

EditorHarness::EditorHarness(stavel::PluginParams& params, stavel::EditorBridge& bridge, stavel::EditorState& state,
                             ImVec2 size)
    : params_(params), bridge_(bridge), state_(state), ui_(size), setter_(params) {
    // The editor window's panel has no padding or border: content starts at (0, 0).
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0.0f, 0.0f);
    style.WindowBorderSize = 0.0f;
}

void EditorHarness::frame() {
    ++setter_.frame;
    ui_.frame([&] {
        stavel::update_editor(ImGui::GetCurrentContext(), setter_, state_, params_, bridge_);
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        content_max_ = ImVec2(window->DC.CursorMaxPos.x - window->Pos.x, window->DC.CursorMaxPos.y - window->Pos.y);
    });
}

void EditorHarness::click(ImVec2 at) {
    ui_.move_mouse(at);
    frame();
    ui_.mouse_down(true);
    frame();
    ui_.mouse_down(false);
    frame();
}

void EditorHarness::drag(ImVec2 from, ImVec2 to, int steps) {
    ui_.move_mouse(from);
    for (float t = 0.0f; t < ui_.io().MouseDoubleClickTime; t += ui::test::UiFixture::frame_seconds) frame();
    ui_.mouse_down(true);
    frame();
    for (int i = 1; i <= steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        ui_.move_mouse(ImVec2(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
        frame();
    }
    ui_.mouse_down(false);
    frame();
}

void EditorHarness::hover(ImVec2 at) {
    ui_.move_mouse(at);
    frame();
}

std::optional<ImRect> EditorHarness::find_text(const char* text, float size_pt, ui::FontFamily family) const {
    const ImFont* font = ui::find_font(family, size_pt);
    if (font == nullptr) return std::nullopt;
    // The atlas coordinates of the text's visible glyphs, in order: a glyph quad's first vertex
    // carries its top-left texture corner.
    std::vector<ImVec2> glyph_uvs;
    for (const char* p = text; *p != '\0';) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, nullptr);
        const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(c));
        if (glyph != nullptr && glyph->Visible) glyph_uvs.emplace_back(glyph->U0, glyph->V0);
    }
    if (glyph_uvs.empty()) return std::nullopt;

    const ImVector<ImDrawVert>& vertices = draw_list().VtxBuffer;
    const int span = 4 * static_cast<int>(glyph_uvs.size());
    for (int i = 0; i + span <= vertices.Size; ++i) {
        bool match = true;
        for (std::size_t k = 0; k < glyph_uvs.size() && match; ++k) {
            const ImDrawVert& v = vertices[i + 4 * static_cast<int>(k)];
            match = v.uv.x == glyph_uvs[k].x && v.uv.y == glyph_uvs[k].y;
        }
        if (!match) continue;
        ImRect box(vertices[i].pos, vertices[i].pos);
        for (int j = i; j < i + span; ++j) box.Add(vertices[j].pos);
        return box;
    }
    return std::nullopt;
}

ImVec2 EditorHarness::centre_of(const char* text, float size_pt, ui::FontFamily family) const {
    const std::optional<ImRect> box = find_text(text, size_pt, family);
    EXPECT_TRUE(box.has_value()) << '"' << text << "\" is not on screen";
    return box ? box->GetCenter() : ImVec2(-100.0f, -100.0f);
}

ImVec2 EditorHarness::content_max() const { return content_max_; }

} // namespace editor_panels_test
