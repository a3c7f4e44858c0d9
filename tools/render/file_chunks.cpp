#include "file_chunks.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "output_file.h"
#include "render_error.h"

namespace stavel::render {

namespace {

bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Never carried and never missed: written anew from what the output is, or padding.
bool is_structure(const FileChunk& chunk, ChunkFamily family) {
    if (family == ChunkFamily::Riff)
        return is_one_of(chunk.id, {"RIFF", "RF64", "ds64", "fmt ", "fact", "data", "bext", "PEAK", "JUNK", "junk",
                                    "PAD ", "FLLR", "filler"});
    return is_one_of(chunk.id, {"FORM", "COMM", "FVER", "SSND", "NAME", "AUTH", "(c) ", "ANNO", "PEAK"});
}

uint32_t little_32(const std::vector<unsigned char>& d, std::size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

uint32_t big_16(const std::vector<unsigned char>& d, std::size_t at) { return uint32_t(d[at]) << 8 | d[at + 1]; }

// A LIST's entries end where the LIST ends, and none is a "data" chunk that strayed inside it.
bool list_is_well_formed(const std::vector<unsigned char>& d) {
    std::size_t at = 4;
    while (at + 8 <= d.size()) {
        if (std::memcmp(&d[at], "data", 4) == 0) return false;
        const uint64_t length = little_32(d, at + 4);
        at += 8 + std::size_t(std::min<uint64_t>(length + (length & 1), d.size()));
    }
    return at == d.size() || (at == d.size() + 1 && d.size() % 2); // the last entry's pad may be left out
}

// AIFF's marker and comment lists: a count, then entries that end where the chunk ends.
bool aiff_list_is_well_formed(const std::vector<unsigned char>& d, bool comments) {
    if (d.size() < 2) return false;
    std::size_t at = 2;
    for (uint32_t n = big_16(d, 0); n > 0; --n) {
        if (comments) {
            if (at + 8 > d.size()) return false;
            const uint32_t text = big_16(d, at + 6);
            at += 8 + text + (text & 1);
        } else {
            if (at + 7 > d.size()) return false;
            const uint32_t name = d[at + 6];
            at += 7 + name + ((name + 1) & 1); // a Pascal string, padded to an even length
        }
    }
    return at == d.size();
}

// Chunks that libsndfile and other readers take apart are carried only when their entries add
// up to their length: appended after the audio, a damaged one could lead a reader astray (a LIST
// that swallowed a "data" header makes it read the wrong audio). The others are opaque text or
// bytes.
bool is_well_formed(const FileChunk& chunk) {
    const std::vector<unsigned char>& d = chunk.data;
    if (chunk.id == "LIST") return list_is_well_formed(d);
    if (chunk.id == "cue ") return d.size() >= 4 && d.size() == 4 + 24 * uint64_t(little_32(d, 0));
    if (chunk.id == "smpl")
        return d.size() >= 36 && d.size() == 36 + 24 * uint64_t(little_32(d, 28)) + little_32(d, 32);
    if (chunk.id == "acid") return d.size() == 24;
    if (chunk.id == "inst") return d.size() == 7;
    if (chunk.id == "INST") return d.size() == 20;
    if (chunk.id == "MARK") return aiff_list_is_well_formed(d, false);
    if (chunk.id == "COMT") return aiff_list_is_well_formed(d, true);
    return true;
}

} // namespace

ChunkFamily chunk_family(int major_format) {
    switch (major_format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return ChunkFamily::Riff;
    case SF_FORMAT_AIFF: return ChunkFamily::Aiff;
    }
    return ChunkFamily::None;
}

std::string list_form(const FileChunk& chunk) {
    if (chunk.id != "LIST" || chunk.data.size() < 4) return {};
    return std::string(chunk.data.begin(), chunk.data.begin() + 4);
}

FileChunks read_chunks(SNDFILE* file, int format, uint64_t file_bytes) {
    FileChunks read;
    uint64_t read_bytes = 0;
    read.family = chunk_family(format);
    if (read.family == ChunkFamily::None) return read;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, nullptr); it; it = sf_next_chunk_iterator(it)) {
        // libsndfile 1.2 names a chunk only as it reads its data: none of it at first, so that
        // the audio itself is never read here.
        unsigned char none = 0;
        SF_CHUNK_INFO info{};
        info.data = &none;
        if (sf_get_chunk_data(it, &info) != SF_ERR_NO_ERROR) continue;
        FileChunk chunk;
        chunk.id.assign(info.id, std::min<std::size_t>(info.id_size, 4));
        if (is_structure(chunk, read.family) || sf_get_chunk_size(it, &info) != SF_ERR_NO_ERROR) continue;
        // Together the chunks cannot hold more than the whole file: a length beyond it is damage.
        if (info.datalen > file_bytes - std::min(read_bytes, file_bytes)) {
            read.damaged.push_back(chunk_description(chunk) + " (cut short)");
            continue;
        }
        read_bytes += info.datalen;
        chunk.data.resize(info.datalen);
        info.data = chunk.data.data();
        if (info.datalen > 0 && sf_get_chunk_data(it, &info) != SF_ERR_NO_ERROR) continue;
        if (is_carried_kind(chunk) && !is_well_formed(chunk)) {
            read.damaged.push_back(chunk_description(chunk) + " (damaged)");
            continue;
        }
        read.chunks.push_back(std::move(chunk));
    }
    return read;
}

bool is_carried_kind(const FileChunk& chunk) {
    // About the recording, not its samples: true of the levelled file as of the input.
    if (chunk.id == "LIST") return list_form(chunk) == "INFO" || list_form(chunk) == "adtl";
    return is_one_of(chunk.id, {"cue ", "iXML", "smpl", "inst", "acid", "cart", "axml", "_PMX", "id3 ", "ID3 ", "DISP",
                                "MARK", "INST", "APPL", "COMT", "CHAN", "basc", "trns", "cate"});
}

namespace {

void put_32(unsigned char* at, uint64_t value, bool big_endian) {
    for (int i = 0; i < 4; ++i) at[big_endian ? 3 - i : i] = (unsigned char)(value >> (8 * i));
}

} // namespace

bool append_chunks(int fd, const std::vector<FileChunk>& chunks, const std::string& path) {
    unsigned char header[24] = {};
    if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)) return false;
    const std::string_view form(reinterpret_cast<const char*>(header), 4);
    const bool rf64 = form == "RF64" && std::string_view(reinterpret_cast<const char*>(header + 12), 4) == "ds64";
    const bool big_endian = form == "FORM";
    if (form != "RIFF" && !rf64 && !big_endian) return false;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return false;
    // Every chunk starts on an even offset.
    std::vector<unsigned char> tail(std::size_t(end) % 2, 0);
    for (const FileChunk& chunk : chunks) {
        unsigned char chunk_header[8];
        std::memcpy(chunk_header, chunk.id.data(), std::min<std::size_t>(chunk.id.size(), 4));
        put_32(chunk_header + 4, chunk.data.size(), big_endian);
        tail.insert(tail.end(), chunk_header, chunk_header + 8);
        tail.insert(tail.end(), chunk.data.begin(), chunk.data.end());
        if (chunk.data.size() % 2) tail.push_back(0);
    }
    const uint64_t form_size = uint64_t(end) + tail.size() - 8;
    if (!rf64 && form_size > 0xFFFFFFFFu) return false;
    write_at(fd, tail.data(), tail.size(), uint64_t(end), path);
    unsigned char size_field[8];
    if (rf64) {
        for (int i = 0; i < 8; ++i) size_field[i] = (unsigned char)(form_size >> (8 * i));
        write_at(fd, size_field, 8, 20, path); // the ds64 chunk's RIFF size
    } else {
        put_32(size_field, form_size, big_endian);
        write_at(fd, size_field, 4, 4, path);
    }
    return true;
}

std::string chunk_description(const FileChunk& chunk) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> known = {{
        {"iXML", "iXML"},
        {"smpl", "sampler loops (smpl)"},
        {"INST", "instrument (INST)"},
        {"MARK", "markers (MARK)"},
        {"cue ", "cue points"},
        {"acid", "tempo and loop (acid)"},
        {"cart", "cart chunk"},
        {"_PMX", "XMP"},
        {"COMT", "comments (COMT)"},
    }};
    if (list_form(chunk) == "adtl") return "cue labels (LIST adtl)";
    if (list_form(chunk) == "INFO") return "text strings (LIST INFO)";
    for (const auto& [id, text] : known)
        if (chunk.id == id) return std::string(text);
    std::string described = "chunk '";
    described += chunk.id;
    if (chunk.id == "LIST") {
        described += ' ';
        described += list_form(chunk);
    }
    for (std::size_t i = 7; i < described.size(); ++i)
        if (!std::isprint(static_cast<unsigned char>(described[i]))) described[i] = '?'; // a damaged id stays readable
    return described + "'";
}

} // namespace stavel::render
