/*
 * Reads the comments of a FLAC file straight from its bytes. flac_comments finds the start of the
 * FLAC data, walks the metadata block headers to the first comment block and hands its body to
 * vorbis_comments, which cuts it into strings. The name functions build on these lists,
 * upper-casing each name and keeping its first occurrence. Failed file reads give an empty list,
 * while a comment block damaged inside still yields the comments before the damage.
 */
#include "flac_tags.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace stavel::render {

namespace {

uint32_t little_endian_32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// pread may give fewer bytes than asked for, so this goes on until all have arrived. Reaching the
// end of the file first counts as failure.
bool read_at(int fd, uint64_t offset, void* into, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, off_t(offset));
        if (n <= 0) return false;
        bytes += n;
        offset += uint64_t(n);
        size -= std::size_t(n);
    }
    return true;
}

// Where "fLaC" begins: at 0, or after an ID3v2 tag some writers put first.
uint64_t flac_start(int fd) {
    unsigned char id3[10];
    if (!read_at(fd, 0, id3, sizeof id3) || id3[0] != 'I' || id3[1] != 'D' || id3[2] != '3') return 0;
    // The size is stored as four groups of seven bits and leaves out the 10-byte header. Size
    // bytes 00 00 02 01 mean 2 x 128 + 1 = 257, so "fLaC" is looked for at 267, or at 277 with a
    // footer.
    const uint32_t size = uint32_t(id3[6] & 0x7f) << 21 | uint32_t(id3[7] & 0x7f) << 14 | uint32_t(id3[8] & 0x7f) << 7 |
                          uint32_t(id3[9] & 0x7f);
    return 10u + size + ((id3[5] & 0x10) ? 10u : 0u); // a footer follows when the flag says so
}

} // namespace

std::vector<std::string> vorbis_comments(const unsigned char* block, std::size_t size) {
    std::vector<std::string> comments;
    if (size < 8) return comments;
    const uint64_t vendor = little_endian_32(block);
    uint64_t at = 4 + vendor;
    if (at + 4 > size) return comments;
    const uint32_t count = little_endian_32(block + at);
    at += 4;
    // The stated count is only an upper limit: a count too large for the block ends the loop once
    // fewer than 4 bytes are left.
    for (uint32_t i = 0; i < count && at + 4 <= size; ++i) {
        const uint64_t length = little_endian_32(block + at);
        at += 4;
        // `at` is no larger than `size` here, so the subtraction cannot wrap, whereas a length
        // past the end would make the text run out of the block.
        if (length > size - at) break;
        const auto* text = reinterpret_cast<const char*>(block + at);
        at += length;
        const auto* equals = static_cast<const char*>(std::memchr(text, '=', std::size_t(length)));
        // Text without '=' or with nothing before it ("=120") is skipped, and reading goes on with
        // the next comment.
        if (equals && equals != text) comments.emplace_back(text, std::size_t(length));
    }
    return comments;
}

std::string comment_name(const std::string& comment) {
    std::string name = comment.substr(0, comment.find('='));
    // toupper is undefined for negative values other than EOF, so bytes above 127 must come in as
    // unsigned char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

std::vector<std::string> vorbis_comment_names(const unsigned char* block, std::size_t size) {
    std::vector<std::string> names;
    for (const std::string& comment : vorbis_comments(block, size)) {
        std::string name = comment_name(comment);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> flac_comments(int fd) {
    uint64_t at = flac_start(fd);
    unsigned char magic[4];
    if (!read_at(fd, at, magic, sizeof magic) || std::string(magic, magic + 4) != "fLaC") return {};
    at += 4;
    constexpr int vorbis_comment = 4;
    // The metadata blocks come before the audio; the last one says so. 128 blocks is far more
    // than any writer puts there.
    for (int blocks = 0; blocks < 128; ++blocks) {
        unsigned char header[4];
        if (!read_at(fd, at, header, sizeof header)) return {};
        const uint32_t length = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        at += 4;
        if ((header[0] & 0x7f) == vorbis_comment) {
            std::vector<unsigned char> body(length);
            if (!read_at(fd, at, body.data(), body.size())) return {};
            return vorbis_comments(body.data(), body.size());
        }
        // Tested after the type, so that a comment block which is itself the last one is still
        // read.
        if (header[0] & 0x80) return {};
        at += length;
    }
    return {};
}

std::vector<std::string> flac_tag_names(int fd) {
    std::vector<std::string> names;
    for (const std::string& comment : flac_comments(fd)) {
        std::string name = comment_name(comment);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

// The comparison is exact: "Title" gives false, so pass the name through comment_name first.
bool is_string_tag(const std::string& upper_case_name) {
    // The names libsndfile 1.2 reads into its strings (SF_STR_TITLE and the rest).
    static constexpr std::array<const char*, 10> read_as_strings = {
        "TITLE", "COPYRIGHT", "SOFTWARE", "ARTIST", "COMMENT", "DATE", "ALBUM", "LICENSE", "TRACKNUMBER", "GENRE"};
    return std::any_of(read_as_strings.begin(), read_as_strings.end(),
                       [&](const char* s) { return upper_case_name == s; });
}

} // namespace stavel::render
