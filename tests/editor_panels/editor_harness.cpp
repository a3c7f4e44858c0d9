/*
 * Runs editor frames with simulated input and finds painted text in the resulting draw list. The
 * gesture helpers set the pointer and then call frame(), which runs update_editor once with the
 * recording setter. The text lookups all rest on find_text_span and read what the last frame
 * painted, so a frame must run first.
 */
#include "editor_harness.h"

namespace stavel::test {

// The names are indexed by the enum's value and must stay in the order of Step.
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
    // Counted before the editor runs, so calls made in the first frame carry frame 1.
    ++setter_.frame;
    ui_.frame([&] {
        stavel::update_editor(ImGui::GetCurrentContext(), setter_, state_, params_, bridge_);
        const ImVec2 max = ui::laid_out_max();
        // Read inside the callback, where the editor's window is the current one; subtracting its
        // position makes the extent window-relative.
        const ImVec2 origin = ImGui::GetWindowPos();
        content_max_ = ImVec2(max.x - origin.x, max.y - origin.y);
    });
}

// Hover, press and release each get a frame, so afterwards frame_count() is the release frame.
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
    // Without this wait, a press soon after another at the same spot would count as a
    // double-click, which resets a knob.
    for (float t = 0.0f; t < ui_.io().MouseDoubleClickTime; t += ui::test::UiFixture::frame_seconds) frame();
    ui_.mouse_down(true);
    frame();
    // Starting at 1 makes the last fraction exactly 1: 72 points in 20 steps move 3.6 a frame and
    // end on `to`.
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

namespace {

// The glyphs ImGui paints for `text` in `font`, in order (spaces have none).
std::vector<const ImFontGlyph*> visible_glyphs(const ImFont& font, const char* text) {
    std::vector<const ImFontGlyph*> glyphs;
    for (const char* p = text; *p != '\0';) {
        unsigned int c = 0;
        p += ui::decode_utf8(p, c);
        const ImFontGlyph* glyph = font.FindGlyph(static_cast<ImWchar>(c));
        // Invisible glyphs get no quad, so keeping them would shift the match against the
        // vertices.
        if (glyph != nullptr && glyph->Visible) glyphs.push_back(glyph);
    }
    return glyphs;
}

} // namespace

std::optional<EditorHarness::TextSpan> EditorHarness::find_text_span(const char* text, float size_pt,
                                                                     ui::FontFamily family) const {
    const ImFont* font = ui::find_font(family, size_pt);
    if (font == nullptr) return std::nullopt;
    const std::vector<const ImFontGlyph*> glyphs = visible_glyphs(*font, text);
    if (glyphs.empty()) return std::nullopt;
    // A glyph quad's first vertex carries the glyph's top-left corner in the atlas.
    const ImVector<ImDrawVert>& vertices = draw_list().VtxBuffer;
    // Four vertices a glyph: "1/8" spans 12.
    const int count = 4 * static_cast<int>(glyphs.size());
    // Advances by single vertices because shapes painted earlier can have any vertex count. The
    // first match wins, even inside longer text.
    for (int i = 0; i + count <= vertices.Size; ++i) {
        bool match = true;
        for (std::size_t k = 0; k < glyphs.size() && match; ++k) {
            const ImDrawVert& v = vertices[i + 4 * static_cast<int>(k)];
            match = v.uv.x == glyphs[k]->U0 && v.uv.y == glyphs[k]->V0;
        }
        if (match) return TextSpan{i, count};
    }
    return std::nullopt;
}

std::optional<ui::test::Box> EditorHarness::find_text(const char* text, float size_pt, ui::FontFamily family) const {
    const std::optional<TextSpan> span = find_text_span(text, size_pt, family);
    if (!span) return std::nullopt;
    const ImVector<ImDrawVert>& vertices = draw_list().VtxBuffer;
    // Starts from a real vertex so that the origin does not stretch the box.
    ui::test::Box box(vertices[span->first].pos, vertices[span->first].pos);
    for (int j = span->first; j < span->first + span->count; ++j) box.Add(vertices[j].pos);
    return box;
}

std::optional<ImU32> EditorHarness::text_colour(const char* text, float size_pt, ui::FontFamily family) const {
    const std::optional<TextSpan> span = find_text_span(text, size_pt, family);
    if (!span) return std::nullopt;
    return draw_list().VtxBuffer[span->first].col;
}

ImVec2 EditorHarness::centre_of(const char* text, float size_pt, ui::FontFamily family) const {
    const std::optional<ui::test::Box> box = find_text(text, size_pt, family);
    EXPECT_TRUE(box.has_value()) << '"' << text << "\" is not on screen";
    // The expectation above does not stop the test, so a missing text yields a point outside the
    // window.
    return box ? box->GetCenter() : ImVec2(-100.0f, -100.0f);
}

ImVec2 EditorHarness::content_max() const { return content_max_; }

} // namespace stavel::test
