#pragma once
// Adds Vorbis comments to a finished FLAC file: the tags of a FLAC input that libsndfile does not
// read as its strings (BPM, KEY...), so that a FLAC output keeps them. The comment block grows
// (or is added) in place and the audio frames move down behind it; nothing in a FLAC file points
// at absolute offsets (a seek table counts from the first frame), so they stay valid.

#include <string>
#include <vector>

namespace stavel::render {

// The comments ("BPM=120") into the FLAC file open on `fd`, read and written with pread and
// pwrite. Returns false, with the file unchanged, when it is not a FLAC file as libsndfile writes
// one or the block would pass FLAC's 16 MiB; throws RenderError naming `path` when the file
// cannot be written.
bool add_flac_comments(int fd, const std::vector<std::string>& comments, const std::string& path);

} // namespace stavel::render
