#pragma once
// The names of a FLAC file's tags (its Vorbis comments: "BPM", "KEY", "TITLE"...), read from the
// file's bytes. libsndfile reads only some of them, as its strings; the others would be lost
// without a word, so the reader names them in its warning.

#include <cstddef>
#include <string>
#include <vector>

namespace stavel::render {

// The names in a VORBIS_COMMENT block's body, upper-cased, each once, in file order. A damaged
// block gives what could be read before the damage.
std::vector<std::string> vorbis_comment_names(const unsigned char* block, std::size_t size);

// The tag names of the FLAC file open on `fd` (read with pread, the file offset untouched); empty
// for a file without tags or one that is not FLAC. Never throws.
std::vector<std::string> flac_tag_names(int fd);

// Whether libsndfile reads the tag as one of its strings (TITLE, ARTIST, DATE...).
bool is_string_tag(const std::string& upper_case_name);

} // namespace stavel::render
