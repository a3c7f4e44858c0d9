#pragma once
// Engine statistics for the editor: a fixed-size value copied out of the audio thread about 30
// times a second. No pointers, no allocation.

#include <array>
#include <cstdint>
#include <limits>

#include "core/stereo_frame.h"

namespace stavel {

// Parts under the gate that came one after another: they kept the gain in force and are not
// levelled, so the history counts them here rather than giving each a place of its own.
struct QuietRun {
    uint32_t parts = 0;        // 0: no such parts
    float loudest_lufs = 0.0f; // the loudest of them (the power floor when all were silent)

    bool operator==(const QuietRun&) const = default;
};

// One levelled part (over the gate). Its loudness after levelling is loudness_in + gain_db.
// Where in the music a part begins: the MIDI key of the note that began it (parts from MIDI
// notes), or the beat it begins on (parts from the grid: the host's song beat while it plays,
// else the free-running clock's; the song's first beat is 0).
struct PartPlace {
    int16_t key = -1;     // 0..127, or -1: not known
    bool on_grid = false; // a grid part, beginning on `beat`
    int64_t beat = 0;

    bool operator==(const PartPlace&) const = default;
};

struct PartRecord {
    float loudness_in = 0.0f; // LUFS over the part's first 100 ms
    float gain_db = 0.0f;     // gain given
    float target_lufs = 0.0f; // the target its gain was decided toward
    QuietRun quiet_before{};  // the parts under the gate between the part before and this one
    uint32_t number = 0;      // parts over the gate since the engine started or was reset, this one included
    bool held_back = false;   // Range limited its gain short of the correction Amount asked for
    PartPlace place{};        // where in the music the part begins, when the engine knows

    bool operator==(const PartRecord&) const = default;
};

inline constexpr uint32_t history_capacity = 32;

// Momentary loudness under this goes to the editor as silence: a noise floor then reads as one
// steady value rather than a new one in every snapshot.
inline constexpr float momentary_floor_lufs = -70.0f;

// One closed part with the frame it started on, for offline reports (not sent to the editor).
struct PartReport {
    uint64_t start_frame = 0; // engine frame counter when the part began
    float loudness_in = 0.0f;
    float gain_db = 0.0f;
    bool below_gate = false;
    StereoFrame lead_in{}; // the DC level its measurement filters started on, per channel
};

struct Snapshot {
    uint64_t part_count = 0;      // valid history entries (parts over the gate), 0..32
    double tempo_bpm = 120.0;     // grid tempo
    float gain_now_db = 0.0f;     // current part gain, without output trim or bypass
    float spread_in = 0.0f;       // std deviation of loudness_in over recent parts above the gate; NaN under two
    float spread_out = 0.0f;      // the same of each part's distance from its own target after levelling
    float learned_lufs = 0.0f;    // value of the last LEARN (NaN before the first)
    uint32_t learn_count = 0;     // completed LEARN captures, wraps
    uint32_t latency_samples = 0; // engine delay
    float sample_rate = 0.0f;     // Hz
    std::array<PartRecord, history_capacity> history{}; // oldest first; entries past part_count zero
    QuietRun quiet_since{};                             // the parts under the gate since the newest part
    bool learn_armed = false;                           // LEARN waits for the next part over the gate
    bool host_transport = false;                        // the grid position came from the host in the current block
    bool input_heard = false;                           // the input peaked over the gate in the last half second
    // Momentary loudness (BS.1770, 400 ms) of the plug-in's input and output, output trim and
    // bypass included; minus infinity for silence and anything under momentary_floor_lufs. The
    // driver fills them, the engine does not.
    float momentary_in_lufs = -std::numeric_limits<float>::infinity();
    float momentary_out_lufs = -std::numeric_limits<float>::infinity();
};

} // namespace stavel
