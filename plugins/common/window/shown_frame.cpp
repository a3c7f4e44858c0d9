/*
 * Flattens a frame's draw data into one byte buffer and compares it with that of the frame last
 * shown. Equal bytes mean there is nothing to draw; otherwise the new buffer takes the old one's
 * place. The two vectors swap roles, so neither is copied.
 */
#include "window/shown_frame.h"

#include <cstring>

namespace window {
namespace {

// Appends the bytes of `value`; only types without padding, field by field.
template <typename T>
void append(std::vector<unsigned char>& out, const T& value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <typename T>
void append_all(std::vector<unsigned char>& out, const ImVector<T>& items) {
    // The count goes first to mark where each buffer ends: 3 items then 1 cannot compare equal to
    // 1 then 3.
    append(out, items.Size);
    // An empty ImVector can have null data, which memcpy must not be given even for zero bytes.
    if (items.Size == 0) return;
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(items.Size);
    const std::size_t at = out.size();
    out.resize(at + bytes);
    std::memcpy(out.data() + at, items.Data, bytes);
}

void append_command(std::vector<unsigned char>& out, const ImDrawCmd& command) {
    append(out, command.ClipRect);
    append(out, command.TextureId);
    append(out, command.VtxOffset);
    append(out, command.IdxOffset);
    append(out, command.ElemCount);
    append(out, command.UserCallback);
}

// ImDrawVert (position, texture coordinate, colour) has no padding: its bytes are its value.
static_assert(sizeof(ImDrawVert) == 2 * sizeof(ImVec2) + sizeof(ImU32));

void record(const ImDrawData& data, std::vector<unsigned char>& out) {
    out.clear();
    append(out, data.DisplayPos);
    append(out, data.DisplaySize);
    append(out, data.FramebufferScale);
    append(out, data.CmdListsCount);
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        append(out, list.CmdBuffer.Size);
        for (const ImDrawCmd& command : list.CmdBuffer) append_command(out, command);
        append_all(out, list.VtxBuffer);
        append_all(out, list.IdxBuffer);
    }
}

} // namespace

bool ShownFrame::same_as_shown(const ImDrawData& data) {
    record(data, candidate_);
    // After forget() the old bytes are not consulted, so an identical frame still counts as new.
    if (shown_valid_ && candidate_ == shown_) return true;
    shown_.swap(candidate_);
    shown_valid_ = true;
    return false;
}

} // namespace window
