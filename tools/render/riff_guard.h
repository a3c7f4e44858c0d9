#pragma once
// Damage that libsndfile 1.2 cannot get past: it reads a WAV's LIST chunk in a loop that never
// ends when an entry states a length of 2 GiB or more (it takes the length as a step backwards).
// No real LIST holds an entry that long, so such a file is refused before libsndfile opens it.

namespace stavel::render {

// Whether the RIFF or RF64 file open on `fd` (read with pread) has a LIST entry of 2 GiB or more.
// False for any other file, and for one too short to tell.
bool has_endless_list_entry(int fd);

} // namespace stavel::render
