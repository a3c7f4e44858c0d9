#include "riff_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace stavel::render {

namespace {

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool read_at(int fd, uint64_t offset, unsigned char* into, std::size_t size) {
    return ::pread(fd, into, size, off_t(offset)) == ssize_t(size);
}

// libsndfile walks a LIST as a run of four-byte names, each but "INFO" and "adtl" followed by a
// length to skip; a length of 2 GiB or more is taken as a step backwards, onto names already
// read, for ever. Nothing in a LIST is that long, so such a length is damage.
bool list_has_endless_entry(int fd, uint64_t start, uint64_t end) {
    unsigned char entry[8];
    for (uint64_t at = start; at + 8 <= end && read_at(fd, at, entry, sizeof entry);) {
        if (std::memcmp(entry, "INFO", 4) == 0 || std::memcmp(entry, "adtl", 4) == 0) {
            at += 4;
            continue;
        }
        if (std::memcmp(entry, "\0\0\0\0", 4) == 0 || std::memcmp(entry, "data", 4) == 0)
            return false; // it stops there
        const uint32_t length = le32(entry + 4);
        if (length >= 0x80000000u) return true;
        at += 8 + length + (length & 1);
    }
    return false;
}

} // namespace

bool has_endless_list_entry(int fd) {
    struct stat st {};
    unsigned char header[12];
    if (::fstat(fd, &st) != 0 || !read_at(fd, 0, header, sizeof header)) return false;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0;
    if ((!rf64 && std::memcmp(header, "RIFF", 4) != 0) || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
    const auto file_end = uint64_t(st.st_size);
    uint64_t rf64_data = 0; // the data chunk's length from ds64, which RF64 states there
    unsigned char chunk[16];
    for (uint64_t at = 12; at + 8 <= file_end && read_at(fd, at, chunk, 8);) {
        uint64_t length = le32(chunk + 4);
        if (std::memcmp(chunk, "ds64", 4) == 0 && read_at(fd, at + 16, chunk + 8, 8)) // after the RIFF size
            rf64_data = uint64_t(le32(chunk + 8)) | uint64_t(le32(chunk + 12)) << 32;
        if (rf64 && length == 0xFFFFFFFFu && std::memcmp(chunk, "data", 4) == 0) length = rf64_data;
        if (std::memcmp(chunk, "LIST", 4) == 0 &&
            list_has_endless_entry(fd, at + 8, std::min<uint64_t>(at + 8 + length, file_end)))
            return true;
        at += 8 + length + (length & 1);
    }
    return false;
}

} // namespace stavel::render
