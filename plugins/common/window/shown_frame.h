#pragma once
// What the window last put on screen, so a frame that would draw exactly the same is not drawn:
// after pointer movement that changes no hover state or tooltip, or a timer tick whose content
// draws as before, the frame's draw lists come out identical and the renderer, the buffer swap
// and the display server have nothing to do. The comparison is of everything ImGui hands the
// renderer (display rectangle and scale, every command and its clip rectangle and texture, every
// vertex and index), so it needs to know nothing of what the editor draws.
//
// GUI thread only, one per window. The buffers grow to the largest frame and are then reused.

#include <imgui.h>

#include <vector>

namespace window {

class ShownFrame {
public:
    // True when `data` draws what the frame last shown drew. Otherwise `data` is what is shown
    // from now on, and false.
    bool same_as_shown(const ImDrawData& data);
    // The window lost what it showed (exposed, resized): the next frame is shown whatever it draws.
    void forget() { shown_valid_ = false; }

private:
    std::vector<unsigned char> shown_;
    std::vector<unsigned char> candidate_;
    bool shown_valid_ = false;
};

} // namespace window
