#pragma once
// A Standard MIDI File reader for the renderer: formats 0 and 1, metrical or SMPTE time, the
// tempo map, and note on/off messages (running status included). Everything else in the file is
// read past.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stavel::render {

struct MidiNote {
    double seconds = 0.0; // from the start of the file, through the tempo map
    uint8_t key = 0;
    uint8_t velocity = 0; // 0 on a note-off
    uint8_t channel = 0;
    bool on = false; // a note-on with velocity 0 is read as a note-off
};

struct MidiFile {
    std::vector<MidiNote> notes;           // in time order; simultaneous notes in file order
    std::optional<double> first_tempo_bpm; // the tempo in force at the start, when the file sets one
};

// Throws RenderError with a short message on a malformed or unsupported file.
MidiFile parse_midi(const std::vector<uint8_t>& bytes);
// A file larger than midi_file_limit (a device or a pipe that never ends) is refused with
// UsageError once that much has been read, and nothing more is read.
MidiFile read_midi_file(const std::string& path);

inline constexpr std::size_t midi_file_limit = std::size_t(64) << 20;

} // namespace stavel::render
