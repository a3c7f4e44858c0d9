#include "card.h"

#include <algorithm>

#include "ui/backdrop.h"
#include "ui/imgui_access.h"
#include "ui/palette.h"

namespace stavel {
namespace {

constexpr ImU32 card_top = IM_COL32(34, 36, 41, 255);
constexpr ImU32 card_bottom = IM_COL32(25, 27, 31, 255);
// The highlight reads as premultiplied (71, 71, 71, 16): nearly 71 added to the card's top colour,
// about (103, 105, 109). ImGui blends straight alpha, where white at 16 would add only 16 and
// vanish; white at 80 gives those pixels over (34, 36, 41).
constexpr ImU32 card_highlight = IM_COL32(255, 255, 255, 80);
constexpr int background_channel = 0;
constexpr int contents_channel = 1;

} // namespace

CardStart begin_card(float content_width) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(contents_channel);

    CardStart start;
    start.min = ImGui::GetCursorScreenPos();
    start.content_width = content_width;
    ImGui::BeginGroup(); // the whole card, margins included
    ImGui::SetCursorScreenPos(ImVec2(start.min.x + card_margin_pt, start.min.y + card_margin_pt));
    ImGui::BeginGroup(); // the contents

    // Tables and centred groups inside fill the promised width, not the window's.
    start.saved_right = ui::limit_content_right(start.min.x + card_margin_pt + content_width);
    start.cover_layer = ui::open_cover_layer();
    return start;
}

ImVec2 end_card(const CardStart& start, float min_height) {
    ui::restore_content_right(start.saved_right);

    ImGui::EndGroup();
    const ImVec2 contents_max = ImGui::GetItemRectMax();
    const ImVec2 max(std::max(contents_max.x, start.min.x + card_margin_pt + start.content_width) + card_margin_pt,
                     std::max(contents_max.y + card_margin_pt, start.min.y + min_height));
    ImGui::SetCursorScreenPos(start.min);
    ImGui::Dummy(ImVec2(max.x - start.min.x, max.y - start.min.y));
    ImGui::EndGroup();

    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->ChannelsSetCurrent(background_channel);
    ui::paint_gradient_around(*painter, {start.min, max}, card_top, card_bottom,
                              ui::close_cover_layer(start.cover_layer));
    painter->AddRect(start.min, max, ui::palette::border, 0.0f, 0, 1.0f);
    painter->ChannelsMerge();
    painter->AddLine(ImVec2(start.min.x + 1.0f, start.min.y + 1.0f), ImVec2(max.x - 1.0f, start.min.y + 1.0f),
                     card_highlight, 1.0f);
    ui::cover(start.min, max);
    return max;
}

} // namespace stavel
