#pragma once
// A whole small file read into memory, never more than a bound: a device or a pipe that never
// ends (/dev/zero, `yes |`) costs the bound and a clear refusal, not all the memory there is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stavel::render {

// The file's bytes, or nullopt when it holds more than `limit` (then at most limit + 1 bytes were
// read). Throws RenderError when it cannot be opened or read (`what` names it: "MIDI file"),
// Interrupted on a signal, also while a FIFO waits for its writer.
std::optional<std::vector<uint8_t>> read_at_most(const std::string& path, std::size_t limit, const std::string& what);

} // namespace stavel::render
