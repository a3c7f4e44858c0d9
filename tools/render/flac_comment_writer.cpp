/*
 * Adds comments to a FLAC file by rebuilding its head in memory and sliding the audio back to make
 * room. add_flac_comments loads the metadata blocks, extends the comment block, and joins all
 * blocks into a new head. Only then does it touch the file: the audio moves first, then the head
 * goes over the start. Every check that returns false comes before the first write, so a refused
 * file stays as it was.
 */
#include "flac_comment_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "output_file.h"
#include "render_error.h"

namespace stavel::render {

namespace {

constexpr int vorbis_comment_type = 4;
constexpr uint32_t largest_block = (1u << 24) - 1;

struct Block {
    int type;
    std::vector<unsigned char> body;
};

void put_le32(std::vector<unsigned char>& out, uint64_t value) {
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(value >> (8 * i)));
}

bool read_at(int fd, uint64_t offset, void* into, std::size_t size) {
    return ::pread(fd, into, size, off_t(offset)) == ssize_t(size);
}

// The metadata blocks after "fLaC", and where the audio frames begin; false when damaged.
bool read_blocks(int fd, std::vector<Block>& blocks, uint64_t& audio_start) {
    unsigned char magic[4];
    if (!read_at(fd, 0, magic, 4) || std::memcmp(magic, "fLaC", 4) != 0) return false;
    uint64_t at = 4;
    for (bool last = false; !last;) {
        unsigned char header[4];
        if (blocks.size() >= 128 || !read_at(fd, at, header, 4)) return false;
        // The top bit marks the last block and the low seven bits give the type; the three bytes
        // after it are a big-endian length that leaves out the header. 84 00 00 28 is a last block
        // of type 4 with 40 bytes, so the audio begins 44 bytes after `at`.
        last = header[0] & 0x80;
        Block block{header[0] & 0x7f,
                    std::vector<unsigned char>(uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3])};
        if (!read_at(fd, at + 4, block.body.data(), block.body.size())) return false;
        at += 4 + block.body.size();
        blocks.push_back(std::move(block));
    }
    audio_start = at;
    return true;
}

// The comment block's body with `comments` added (a new one, vendor-less, when there was none).
bool add_to_comment_block(std::vector<Block>& blocks, const std::vector<std::string>& comments) {
    auto block =
        std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == vorbis_comment_type; });
    if (block == blocks.end()) {
        Block fresh{vorbis_comment_type, {}};
        put_le32(fresh.body, 0);                             // no vendor
        put_le32(fresh.body, 0);                             // no comments yet
        blocks.insert(blocks.begin() + 1, std::move(fresh)); // after STREAMINFO, which comes first
        block = blocks.begin() + 1;
    }
    std::vector<unsigned char>& body = block->body;
    if (body.size() < 8) return false;
    // Held in 64 bits so that the sum in the check below cannot wrap, even for a vendor length
    // near 4 GiB.
    const uint64_t vendor =
        uint64_t(body[0]) | uint64_t(body[1]) << 8 | uint64_t(body[2]) << 16 | uint64_t(body[3]) << 24;
    if (4 + vendor + 4 > body.size()) return false;
    unsigned char* count_field = &body[4 + vendor];
    const uint64_t count = uint64_t(count_field[0]) | uint64_t(count_field[1]) << 8 | uint64_t(count_field[2]) << 16 |
                           uint64_t(count_field[3]) << 24;
    const uint64_t new_count = count + comments.size();
    // The count is stored before anything is appended, as growing `body` may reallocate it and
    // leave count_field dangling. A fresh 8-byte body given "BPM=120" ends with a count of 1 and 8
    // + 4 + 7 = 19 bytes.
    for (int i = 0; i < 4; ++i) count_field[i] = (unsigned char)(new_count >> (8 * i));
    for (const std::string& comment : comments) {
        put_le32(body, comment.size());
        body.insert(body.end(), comment.begin(), comment.end());
    }
    return body.size() <= largest_block;
}

// Moves the bytes from `from` to the end of the file `by` bytes further on, the last first.
void move_tail(int fd, uint64_t from, uint64_t end, uint64_t by, const std::string& path) {
    std::vector<unsigned char> buffer(1 << 20);
    // Old and new places overlap, so going forwards would overwrite bytes not yet read. With
    // `from` 8192 and `end` 2500000, the pieces start at 1451424, 402848 and 8192, the final one
    // being 394656 bytes long.
    for (uint64_t stop = end; stop > from;) {
        const uint64_t start = std::max(from, stop - std::min<uint64_t>(stop - from, buffer.size()));
        const std::size_t n = std::size_t(stop - start);
        if (!read_at(fd, start, buffer.data(), n))
            throw RenderError("cannot finish '" + path + "': " + file_error_reason(errno ? errno : EIO));
        write_at(fd, buffer.data(), n, start + by, path);
        stop = start;
    }
}

} // namespace

bool add_flac_comments(int fd, const std::vector<std::string>& comments, const std::string& path) {
    std::vector<Block> blocks;
    uint64_t audio_start = 0;
    struct stat st {};
    if (comments.empty()) return true;
    if (::fstat(fd, &st) != 0 || !read_blocks(fd, blocks, audio_start) || blocks.empty() || blocks[0].type != 0 ||
        !add_to_comment_block(blocks, comments))
        return false;
    std::vector<unsigned char> head = {'f', 'L', 'a', 'C'};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto size = uint32_t(blocks[i].body.size());
        // The last-block flag is worked out anew, as a comment block inserted after a lone
        // STREAMINFO takes over the last place.
        head.push_back((unsigned char)((i + 1 == blocks.size() ? 0x80 : 0) | blocks[i].type));
        head.insert(head.end(), {(unsigned char)(size >> 16), (unsigned char)(size >> 8), (unsigned char)size});
        head.insert(head.end(), blocks[i].body.begin(), blocks[i].body.end());
    }
    if (head.size() < audio_start) return false; // comments only ever add bytes
    // Must come before the head is written: the longer head covers the place where the first audio
    // frames were.
    move_tail(fd, audio_start, uint64_t(st.st_size), head.size() - audio_start, path);
    write_at(fd, head.data(), head.size(), 0, path);
    return true;
}

} // namespace stavel::render
