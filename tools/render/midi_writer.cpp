/*
 * Turns timed notes into the bytes of a single-track MIDI file. The tempo fixes the tick
 * resolution, note times become absolute ticks and then deltas, and the track is built before the
 * headers because its chunk states its length.
 */
#include "midi_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stavel::render {

namespace {

void put_big_endian(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xffu));
}

// Seven-bit groups are collected lowest first and emitted highest first, all but the last with the
// top bit set: 200 becomes 0x81 0x48.
void put_vlq(std::string& out, uint32_t value) {
    char groups[5];
    int n = 0;
    do {
        groups[n++] = char(value & 0x7fu);
        value >>= 7;
    } while (value && n < 5);
    while (n > 1) out.push_back(char(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

} // namespace

std::string smf_bytes(const MidiFile& midi, double tempo_bpm, double sample_rate) {
    // The tempo meta event holds whole microseconds per quarter note: ticks are computed from that
    // rounded tempo, which is the one a reader sees.
    const auto us_per_quarter = uint32_t(std::clamp(std::llround(60.0e6 / tempo_bpm), 1LL, 0xffffffLL));
    const double quarter_s = us_per_quarter * 1e-6;
    // The 32767 cap keeps the top bit clear, which would mark SMPTE time.
    const auto ticks_per_quarter = uint32_t(std::clamp(std::ceil(2.0 * sample_rate * quarter_s), 96.0, 32767.0));

    std::string track;
    put_vlq(track, 0);
    track += "\xff\x51\x03";
    put_big_endian(track, us_per_quarter, 3);
    uint64_t last_tick = 0;
    for (const MidiNote& n : midi.notes) {
        const auto tick = uint64_t(std::llround(std::max(n.seconds, 0.0) / quarter_s * ticks_per_quarter));
        // A note earlier than its predecessor gets delta 0 instead of wrapping; 0x0fffffff is the
        // largest four-byte quantity.
        put_vlq(track, uint32_t(std::min<uint64_t>(tick - std::min(tick, last_tick), 0x0fffffffu)));
        last_tick = std::max(tick, last_tick);
        const bool on = n.on && n.velocity > 0;
        track.push_back(char((on ? 0x90 : 0x80) | (n.channel & 0x0f)));
        track.push_back(char(n.key & 0x7f));
        track.push_back(char(on ? (n.velocity & 0x7f) : 0));
    }
    put_vlq(track, 0);
    // The explicit length keeps the final zero byte, which a plain literal append would drop.
    track += std::string("\xff\x2f\x00", 3);

    std::string out = "MThd";
    put_big_endian(out, 6, 4);
    put_big_endian(out, 0, 2); // format 0
    put_big_endian(out, 1, 2); // one track
    put_big_endian(out, ticks_per_quarter, 2);
    out += "MTrk";
    put_big_endian(out, uint32_t(track.size()), 4);
    return out + track;
}

} // namespace stavel::render
