/*
 * Turns the window size into a small JSON text and back, so that {"size":[800,600]} restores 800
 * by 600; the other window state is not saved.
 */
#include "framework/editor_window_state.h"

#include <nlohmann/json.hpp>

namespace clapfw {

std::string EditorWindowState::serialize() const {
    const WindowSize s = size();
    return "{\"size\":[" + std::to_string(s.width) + "," + std::to_string(s.height) + "]}";
}

bool EditorWindowState::deserialize(const std::string& text) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return false;
    const auto it = doc.find("size");
    if (it == doc.end() || !it->is_array() || it->size() != 2) return false;
    const auto& w = (*it)[0];
    const auto& h = (*it)[1];
    // Negative and fractional numbers are refused here.
    if (!w.is_number_unsigned() || !h.is_number_unsigned()) return false;
    const uint64_t width = w.get<uint64_t>(), height = h.get<uint64_t>();
    // Checked before the casts, which would turn 4294967396 into 100.
    if (width > UINT32_MAX || height > UINT32_MAX) return false;
    set_size({uint32_t(width), uint32_t(height)});
    return true;
}

} // namespace clapfw
