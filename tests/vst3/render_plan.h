#pragma once
// What a render of the plug-in is made of, the same for the .clap and the VST3 so that their
// outputs compare bit for bit: the saved state loaded first, the rate, the block size, the bus
// width, the input audio and the notes. Nothing here knows either interface.

#include <cstdint>
#include <string>
#include <vector>

namespace stavel::test {

using Audio = std::vector<std::vector<float>>; // one vector per channel

struct NoteAt {
    uint32_t frame; // from the start of the render
    int16_t key;
    bool on;
    float velocity = 0.75f;
};

// A parameter change: the normalized value (0..1) the VST3 receives, which the .clap receives as
// min + value * (max - min) of its own range.
struct ParamAt {
    uint32_t frame;
    uint32_t id;
    double normalized;
};

struct RenderPlan {
    std::vector<uint8_t> state = {}; // loaded before activation; empty: the defaults
    double sample_rate = 48000.0;
    uint32_t block_frames = 512; // the largest block, as set up and activated
    // The blocks' sizes in turn, repeated to the end; empty: block_frames each. A VST3 block
    // larger than block_frames reaches the .clap in pieces of at most block_frames.
    std::vector<uint32_t> blocks = {};
    int channels = 2;
    std::vector<NoteAt> notes = {};   // in frame order
    std::vector<ParamAt> params = {}; // in frame order
};

// The sizes of the blocks a plan cuts `total` frames into.
std::vector<uint32_t> block_sizes(const RenderPlan& plan, uint32_t total);

struct Rendered {
    Audio out;
    uint32_t latency = 0;
    bool ok = false;
};

// A bass line of ten notes, 0.4 s apart, alternating quiet and loud (a switch-up every note);
// the channels differ a little.
Audio bass_clip(double sample_rate, uint32_t frames, int channels = 2);
// The bass line's notes as MIDI: one note-on every 0.4 s, each ending 0.3 s later.
std::vector<NoteAt> bass_notes(double sample_rate);

// The items (notes, changes) that fall in [offset, offset + frames).
template <typename Item>
std::vector<Item> in_block(const std::vector<Item>& items, uint32_t offset, uint32_t frames) {
    std::vector<Item> found;
    for (const Item& item : items) {
        if (item.frame >= offset && item.frame - offset < frames) found.push_back(item);
    }
    return found;
}

// A saved state as the plug-in writes it: the 8-byte little-endian length, then the document
// with `params_json` as its parameters.
std::vector<uint8_t> state_bytes(const std::string& params_json);

} // namespace stavel::test
