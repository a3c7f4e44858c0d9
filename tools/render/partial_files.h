#pragma once
// The names of the hidden temporaries outputs are written to, and the removal of those whose
// writer died: ".NAME.PID.XXXXXX.partial" beside the destination NAME, written by process PID.
// A name too long for that (over 228 bytes) gives its place to a hash of it, so that any valid
// destination name has a temporary within the 255-byte name limit.

#include <string>

namespace stavel::render {

// ".NAME." or ".HASH.": the part before the writer's process id.
std::string partial_prefix(const std::string& name);

// The template for mkostemps (suffix ".partial"), in `folder` ("" for the current one).
std::string partial_template(const std::string& folder, const std::string& name);

// Removes the temporaries of `name` in `folder` that belong to this user and whose writer no
// longer runs. Never throws; a temporary it cannot judge is kept.
void remove_stale_partials(const std::string& folder, const std::string& name);

} // namespace stavel::render
