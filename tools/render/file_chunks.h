#pragma once
// The chunks of a RIFF (WAV, RF64) or AIFF file beyond its format and audio: iXML, cue labels
// (LIST adtl), sampler loops (smpl), tempo (acid) and the like, which libsndfile hands over only
// as bytes. Those about the file as a recording are carried as they are into an output of the
// same family: the output lines up sample for sample with the input, so their positions stay
// true. The rest (a checksum of the old samples, unknown chunks) cannot be vouched for.

#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE; // as libsndfile declares it

namespace stavel::render {

enum class ChunkFamily { None, Riff, Aiff };

// A file type's chunk family (its SF_FORMAT_* major type): WAV and RF64 are RIFF; W64 and FLAC
// have no chunks libsndfile lets us read or write.
ChunkFamily chunk_family(int major_format);

struct FileChunk {
    std::string id; // four characters
    std::vector<unsigned char> data;
};

struct FileChunks {
    ChunkFamily family = ChunkFamily::None;
    // Every chunk but the file's structure (format, audio, size tables), padding, and what
    // libsndfile reads into fields of its own everywhere (text strings in AIFF, the broadcast
    // extension, the old samples' peaks).
    std::vector<FileChunk> chunks;
    // Chunks whose stated lengths run past the file's end, or whose entries do not add up to their
    // length, named for the warning; never carried.
    std::vector<std::string> damaged;
};

// Reads the chunks of an open file of type `format` and `file_bytes` long: the lengths their
// headers state are believed only up to that.
FileChunks read_chunks(SNDFILE* file, int format, uint64_t file_bytes);

// Whether the chunk is one to carry into a file of the same family (never an unknown one).
bool is_carried_kind(const FileChunk& chunk);

// Appends the chunks to the finished RIFF, RF64 or AIFF file open on `fd` (after its audio, where
// the file's size fields count them). libsndfile's own sf_set_chunk is not used: it pads a
// chunk's length to four bytes, which puts stray bytes into a LIST and breaks it for readers.
// Returns false when the type is none of those or a plain RIFF would pass 4 GiB (nothing is then
// changed); throws RenderError naming `path` when the file cannot be written.
bool append_chunks(int fd, const std::vector<FileChunk>& chunks, const std::string& path);

// A LIST chunk's form ("INFO", "adtl"), else empty.
std::string list_form(const FileChunk& chunk);

// What a chunk is, for a warning: "iXML", "cue labels (LIST adtl)", "chunk 'MD5 '".
std::string chunk_description(const FileChunk& chunk);

} // namespace stavel::render
