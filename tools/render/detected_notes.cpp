/*
 * Reads audio in chunks of 65536 frames, averages each frame's channels into one mono sample and
 * feeds a single note finder, so memory for samples stays fixed however long the file is. The
 * finder's notes come out only once the last chunk is in. They then become on and off pairs timed
 * in seconds, which needs the sample rate stored beside them.
 */
#include "detected_notes.h"

#include <algorithm>
#include <cmath>

#include "audio_file.h"

namespace stavel::render {

DetectedNotes detect_notes_in_file(const std::string& path, const AnalysisProgressFn& progress,
                                   const std::string& name) {
    AudioReader reader(path, name);
    DetectedNotes out;
    out.sample_rate = reader.sample_rate();
    const uint32_t channels = reader.channels();
    notes::NoteFinder finder(out.sample_rate);
    constexpr uint64_t chunk_frames = 65536;
    std::vector<float> interleaved(chunk_frames * channels), mono(chunk_frames);
    const float scale = 1.0f / float(channels);
    for (;;) {
        const uint64_t got = reader.read(interleaved.data(), chunk_frames);
        if (got == 0) break;
        for (uint64_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (uint32_t c = 0; c < channels; ++c) {
                const float x = interleaved[i * channels + c];
                // Counted per channel sample, not per frame. One such sample also makes the
                // frame's whole mean non-finite.
                out.non_finite_samples += !std::isfinite(x);
                sum += x;
            }
            mono[i] = sum * scale;
        }
        finder.add(std::span<const float>(mono.data(), got));
        // The total is raised to the frames already analysed when the reader states fewer, so
        // progress cannot pass 100%.
        if (progress) progress(finder.frames(), std::max(reader.frames(), finder.frames()), out.sample_rate);
        if (got < chunk_frames) break;
    }
    reader.close();
    out.frames = finder.frames();
    out.notes = finder.finish();
    return out;
}

uint8_t velocity_of_level(float level_db) {
    if (!std::isfinite(level_db)) return 1;
    // At -33 dB this gives 127 - 30 * 2.1 = 64. At 0 dB it gives 133, clamped to 127. The floor of
    // 1 matters because MIDI takes a note-on of velocity 0 as a note-off.
    return uint8_t(std::clamp(std::lround(127.0 + (double(level_db) + 3.0) * 126.0 / 60.0), 1L, 127L));
}

MidiFile midi_of_notes(const DetectedNotes& detected) {
    MidiFile midi;
    const double rate = detected.sample_rate;
    for (const notes::FoundNote& n : detected.notes) {
        MidiNote on;
        on.seconds = double(n.start_frame) / rate;
        on.key = n.key;
        on.velocity = velocity_of_level(n.level_db);
        on.on = true;
        MidiNote off = on;
        off.seconds = double(n.end_frame) / rate;
        off.velocity = 0;
        off.on = false;
        // The finder's notes do not overlap: each off comes before the next on, or on its frame.
        midi.notes.push_back(on);
        midi.notes.push_back(off);
    }
    return midi;
}

} // namespace stavel::render
