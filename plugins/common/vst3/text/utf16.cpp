/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Both directions substitute
 * U+FFFD for what they cannot decode and carry on, so a conversion has no failure result. The
 * field functions add a capacity limit, and writing a field goes through the full conversion
 * before cutting.
 */
#include "vst3/text/utf16.h"

#include <algorithm>

namespace vst3::text {

namespace {

constexpr char32_t replacement = 0xFFFD;

// The code point that starts at `at`, moving `at` past it; malformed bytes read as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(s[at++]);
    if (lead < 0x80) return lead;
    // Counts the continuation bytes to follow; -1 marks a continuation byte found where a lead
    // belongs.
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return replacement;
    // Keeps the lead's payload bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    char32_t cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The offending byte is not consumed, so it starts the next code point: C3 41 gives
        // U+FFFD, then 'A'.
        if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return replacement;
        cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
    }
    return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? replacement : cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t cp = next_code_point(utf8, at);
        if (cp < 0x10000) {
            out += char16_t(cp);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string to_utf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            // Joins the pair and steps over its low half; a surrogate without its partner falls to
            // the next branch.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = replacement;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::u16string_view utf16_field(const char16* field, std::size_t capacity) {
    const char16* end = std::find(field, field + capacity, u'\0');
    return {field, std::size_t(end - field)};
}

void write_utf16_field(std::string_view utf8, char16* field, std::size_t capacity) {
    if (capacity == 0) return;
    const std::u16string text = to_utf16(utf8);
    // One unit is reserved for the NUL, so capacity 1 stores an empty string.
    std::size_t n = std::min(text.size(), capacity - 1);
    // Cut at a whole character: never between the two halves of a surrogate pair.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::copy_n(text.begin(), n, field);
    field[n] = u'\0';
}

} // namespace vst3::text
