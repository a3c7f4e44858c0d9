#pragma once
// What a file carries besides its audio, read by AudioReader and written again by AudioWriter:
// text strings, the broadcast extension, cue points, the instrument (sampler loops), and the
// chunks libsndfile only hands over as bytes (file_chunks). What the output's type cannot hold
// is named, so that nothing is dropped without a word.

#include <memory>
#include <optional>
#include <sndfile.h>
#include <string>
#include <utility>
#include <vector>

#include "file_chunks.h"

namespace stavel::render {

struct AudioMetadata {
    std::string source;                               // the input, for messages
    std::vector<std::pair<int, std::string>> strings; // SF_STR_* and text
    std::optional<SF_BROADCAST_INFO> broadcast;       // BWF: the time reference places the file in a DAW
    std::unique_ptr<SF_CUES> cues;
    std::optional<SF_INSTRUMENT> instrument;  // sampler loops, root note (smpl, INST)
    FileChunks chunks;                        // iXML, cue labels and the like, as they were
    std::vector<std::string> unread_tags;     // FLAC tags libsndfile does not read (BPM, KEY)
    std::vector<std::string> unread_comments; // the same, whole ("BPM=120"), for a FLAC output
};

// `format`: the file's SF_FORMAT_*; `fd`: its bytes, for what libsndfile does not read (FLAC's
// tags), or -1.
std::shared_ptr<AudioMetadata> read_metadata(SNDFILE* file, int format, int fd, const std::string& source);

// At most the bytes the input's chunks add to an output.
uint64_t carried_chunk_bytes(const AudioMetadata& metadata);

struct MetadataWrite {
    std::vector<FileChunk> chunks_to_append;  // once the file is finished (append_chunks)
    std::vector<std::string> comments_to_add; // FLAC tags, once the file is finished (add_flac_comments)
    std::string comments_named;               // what they are, should adding them fail
    std::vector<std::string> dropped;         // what the type cannot hold, in words ("iXML", "the album text")
};

// Gives a new file of type `major` what it holds, before its first sample.
MetadataWrite write_metadata(SNDFILE* file, int major, const AudioMetadata& metadata);

// The warning for what write_metadata could not hold.
std::string dropped_metadata_note(const std::string& source, const std::string& destination,
                                  const std::vector<std::string>& dropped);

} // namespace stavel::render
