/*
 * Converts 32-bit floats to text, reads numbers back from text and strips Unicode white space from
 * UTF-8. The JSON form starts from the plain form and only adds a fraction where there is none.
 * Trimming peels off one character at a time, using one helper for each end. Parsing does no
 * trimming itself, so text with spaces around the number is refused unless it was trimmed first.
 */
#include "framework/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace clapfw {

std::string shortest_float_text(float value) {
    if (value == 0.0f) value = 0.0f; // drop the sign of -0
    // The largest floats need 39 digits before the point and the smallest about 45 after it, so 64
    // characters hold either one with its sign.
    char buffer[64];
    // Fixed notation without a precision gives the shortest digits that round-trip.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    if (result.ec != std::errc{}) return "0";
    return std::string(buffer, result.ptr);
}

std::string shortest_float_json(float value) {
    std::string text = shortest_float_text(value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

namespace {

// Length of the Unicode white-space character that starts `text`, or 0.
std::size_t leading_space_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto b0 = static_cast<uint8_t>(text[0]);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
    if (text.size() >= 2 && b0 == 0xc2) {
        const auto b1 = static_cast<uint8_t>(text[1]);
        if (b1 == 0x85 || b1 == 0xa0) return 2; // NEL, no-break space
    }
    if (text.size() >= 3) {
        const auto b1 = static_cast<uint8_t>(text[1]);
        const auto b2 = static_cast<uint8_t>(text[2]);
        if (b0 == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3; // ogham space
        if (b0 == 0xe2 && b1 == 0x80 && (b2 <= 0x8a || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf))
            return 3;                                         // U+2000..200A, 2028, 2029, 202F
        if (b0 == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3; // U+205F
        if (b0 == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3; // U+3000
    }
    return 0;
}

// Length of the Unicode white-space character that ends `text`, or 0.
std::size_t trailing_space_length(std::string_view text) {
    // Tries tails of 1, 2 and 3 bytes and accepts one only if a single space fills it. For the
    // bytes c2 a0, the tail a0 gives 0 and the tail c2 a0 gives 2.
    for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
        std::string_view tail = text.substr(text.size() - len);
        if (leading_space_length(tail) == len) return len;
    }
    return 0;
}

} // namespace

std::string_view trim_unicode_space(std::string_view text) {
    while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
}

std::optional<double> parse_decimal(std::string_view text) {
    // std::from_chars accepts a minus sign but no plus, so one plus is dropped here and "+3" reads
    // as 3.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Parsing must reach the end of the text, so "12x" is refused instead of being read as 12.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    // std::from_chars also accepts words such as "inf" and "nan", which are turned away here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace clapfw
