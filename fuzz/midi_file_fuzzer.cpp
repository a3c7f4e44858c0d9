// The renderer's Standard MIDI File reader under libFuzzer: any bytes are either read into notes
// that make sense (in time order, at finite times from the start, with MIDI's own ranges) or
// refused with RenderError; never a crash, a hang or another exception.

#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "midi_file.h"
#include "render_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    stavel::render::MidiFile midi;
    try {
        midi = stavel::render::parse_midi(bytes);
    } catch (const stavel::render::RenderError&) { return 0; }
    double previous = 0.0;
    for (const stavel::render::MidiNote& note : midi.notes) {
        FUZZ_CHECK(std::isfinite(note.seconds) && note.seconds >= 0.0);
        FUZZ_CHECK(note.seconds >= previous);
        FUZZ_CHECK(note.key < 128 && note.velocity < 128 && note.channel < 16);
        FUZZ_CHECK(!note.on || note.velocity > 0);
        previous = note.seconds;
    }
    if (midi.first_tempo_bpm) FUZZ_CHECK(std::isfinite(*midi.first_tempo_bpm) && *midi.first_tempo_bpm > 0.0);
    return 0;
}
