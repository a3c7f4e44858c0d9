#include "hosting/uid_text.h"

#include <cstdio>

namespace vst3::hosting {

namespace {

// Byte index of the id behind each byte of its text: Windows keeps COM's little-endian first word
// and the swapped halves of the second.
#if defined(_WIN32)
constexpr int text_order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
constexpr int text_order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string uid_text(const void* id) {
    const auto* bytes = static_cast<const uint8*>(id);
    std::string text;
    for (int i : text_order) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", unsigned(bytes[i]));
        text += pair;
    }
    return text;
}

std::optional<Uid> uid_from_text(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Uid id{};
    for (int i = 0; i < 16; ++i) {
        const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        id.bytes[text_order[i]] = uint8(high * 16 + low);
    }
    return id;
}

} // namespace vst3::hosting
