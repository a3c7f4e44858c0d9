/*
 * Converts between UTF-8 and UTF-16 one code point at a time, so that a cut never falls inside a
 * character. next_code_point and append_utf8 handle the UTF-8 side, while the two public
 * converters split and join surrogate pairs themselves. copy_ascii works on plain bytes and shares
 * none of this.
 */
#include "utf16.h"

#include <cstdint>
#include <cstring>

namespace stavel_vst3 {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one character at `i`, advancing it; malformed sequences give U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t& i) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end
    // of the string fails the check below.
    const auto byte = [&](std::size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
    const uint8_t lead = byte(i);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0) {
        ++i;
        return replacement;
    }
    // The shift leaves the lead byte's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3
    // and 4.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Skips only the bytes accepted so far, so the offending one is decoded afresh: E2 41
            // gives U+FFFD and then 'A'.
            i += k;
            return replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += length;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return replacement;
    return cp;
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

void utf8_to_utf16(const std::string& text, char16_t* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        // The extra unit is the terminator's. With capacity 4 and 2 units used, a surrogate pair
        // would need 5, so the text ends before it.
        if (used + units + 1 > capacity) break;
        if (units == 2) {
            // For U+1F600 the offset is 0xF600: its upper bits give D83D here and its low ten bits
            // DE00 below.
            out[used++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out[used++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out[used++] = char16_t(cp);
        }
    }
    out[used] = 0;
}

std::string utf16_to_utf8(const char16_t* text, std::size_t capacity) {
    std::string out;
    if (!text) return out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
        char32_t cp = text[i];
        // The capacity test comes before the look at the next unit, so a high surrogate in the
        // last place is treated as unpaired.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = replacement;
        }
        append_utf8(out, cp);
    }
    return out;
}

void copy_ascii(const char* text, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    const std::size_t length = text ? std::min(std::strlen(text), capacity - 1) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace stavel_vst3
