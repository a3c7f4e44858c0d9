/*
 * Builds the material a render is fed: synthesised audio, matching MIDI notes, block sizes and
 * saved-state bytes. The audio and the notes share one grid, a note every 0.4 s stepping through
 * five semitones, so a change of timing or pitch in one has to be made in the other.
 */
#include "render_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stavel::test {

Audio bass_clip(double sample_rate, uint32_t frames, int channels) {
    Audio clip(std::size_t(channels), std::vector<float>(frames, 0.0f));
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = i / sample_rate;
        const int note = int(t / 0.4);
        const double since = t - note * 0.4;
        const double hz = 41.2 * std::pow(2.0, (note % 5) / 12.0);
        const double level = note % 2 ? 0.5 : 0.08;
        const double envelope = std::min(1.0, since / 0.005) * std::exp(-since * 2.0);
        // The phase counts from the note's own start, so a note begins at a zero of the sine.
        const double phase = 2.0 * std::numbers::pi * hz * since;
        const double s = level * envelope * std::sin(phase);
        clip[0][i] = float(s);
        if (channels > 1) clip[1][i] = float(s * 0.9 + 0.001 * std::sin(3.0 * phase));
    }
    return clip;
}

std::vector<NoteAt> bass_notes(double sample_rate) {
    std::vector<NoteAt> notes;
    for (int i = 0; i < 10; ++i) {
        const auto start = uint32_t(i * 0.4 * sample_rate);
        // Key 28 is about 41.2 Hz, the pitch bass_clip starts from.
        const auto key = int16_t(28 + i % 5);
        notes.push_back({start, key, true});
        notes.push_back({start + uint32_t(0.3 * sample_rate), key, false});
    }
    return notes;
}

std::vector<uint32_t> block_sizes(const RenderPlan& plan, uint32_t total) {
    std::vector<uint32_t> sizes;
    for (uint32_t at = 0, i = 0; at < total; ++i) {
        const uint32_t wanted = plan.blocks.empty() ? plan.block_frames : plan.blocks[i % plan.blocks.size()];
        // The last block is cut to what is left: blocks {100, 30} over 250 frames give 100, 30,
        // 100, 20.
        sizes.push_back(std::min(wanted, total - at));
        at += sizes.back();
    }
    return sizes;
}

std::vector<uint8_t> state_bytes(const std::string& params_json) {
    const std::string doc = R"({"version":"0.2.0","params":)" + params_json + R"(,"fields":{}})";
    std::vector<uint8_t> bytes(8 + doc.size());
    // Lowest byte first: a length of 300 gives 44, 1, then six zeros.
    for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(uint64_t(doc.size()) >> (8 * i));
    std::copy(doc.begin(), doc.end(), bytes.begin() + 8);
    return bytes;
}

} // namespace stavel::test
