#pragma once
// The names of a FLAC file's tags (its Vorbis comments: "BPM", "KEY", "TITLE"...), read from the
// file's bytes. libsndfile reads only some of them, as its strings; the others would be lost
// without a word, so the reader names them in its warning.

#include <cstddef>
#include <string>
#include <vector>

namespace stavel::render {

// The comments ("BPM=120") in a VORBIS_COMMENT block's body, in file order; those without a
// name are left out. A damaged block gives what could be read before the damage.
std::vector<std::string> vorbis_comments(const unsigned char* block, std::size_t size);
// A comment's name, upper-cased ("bpm=120": "BPM").
std::string comment_name(const std::string& comment);
// The names in a VORBIS_COMMENT block's body, upper-cased, each once, in file order.
std::vector<std::string> vorbis_comment_names(const unsigned char* block, std::size_t size);

// The comments and the tag names of the FLAC file open on `fd` (read with pread, the file
// offset untouched); empty for a file without tags or one that is not FLAC. Never throw.
std::vector<std::string> flac_comments(int fd);
std::vector<std::string> flac_tag_names(int fd);

// Whether libsndfile reads the tag as one of its strings (TITLE, ARTIST, DATE...).
bool is_string_tag(const std::string& upper_case_name);

} // namespace stavel::render
